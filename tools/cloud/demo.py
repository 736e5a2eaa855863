# The demo account that --seed-demo puts into an empty server: an owner with shared and private
# categories and replies, and one team member.
import accounts
import library

PHONE = "13800000000"
PASSWORD = "demo1234"
MEMBER_PASSWORD = "demo1234"

LIBRARY = [
    ("售前咨询", "shared", [
        ("欢迎语", "您好，欢迎光临！请问有什么可以帮您？😊"),
        ("优惠活动", "亲，现在下单立享满 199 减 30，活动截止到本周日哦～"),
        ("发货时间", "亲，今天 16 点前付款当天发货，之后的订单次日发出。"),
    ]),
    ("售后服务", "shared", [
        ("退换货", "亲，支持七天无理由退换货，请在订单页面申请售后，我们会尽快为您处理。"),
        ("质量问题", "非常抱歉给您带来不便！麻烦您拍一下商品问题的照片发给我，我马上为您登记处理。"),
    ]),
    ("物流快递", "shared", [
        ("查询物流", "亲，您的包裹已经发出，可以在订单详情里查看物流进度，请注意查收～"),
        ("催件", "已经帮您联系快递加急处理了，有消息第一时间通知您。"),
    ]),
    ("我的常用", "private", [
        ("下班提醒", "今天的咨询就到这里啦，明天早上 9 点继续为您服务，晚安～"),
        ("稍等一下", "好的，请稍等，我这边查一下马上回复您。"),
    ]),
]


def seed(store):
    """Creates the demo account unless its phone is taken; returns the lines to print."""
    with store.tx() as c:
        exists = c.execute("SELECT 1 FROM accounts WHERE phone=?", (PHONE,)).fetchone()
        if not exists:
            owner = accounts.create_owner(c, PHONE, PASSWORD, "演示账号")
    if not exists:
        for name, scope, replies in LIBRARY:
            cat = library.create_category(store, owner, {"name": name, "scope": scope})
            for title, content in replies:
                library.create_reply(store, owner, {"title": title, "content": content,
                                                    "category_id": cat["id"]})
        accounts.create_members(store, owner, {"accounts": [{"name": "小王",
                                                              "password": MEMBER_PASSWORD}]})
    with store.tx() as c:
        member = c.execute("SELECT u.member_code FROM users u JOIN accounts a ON a.id=u.account_id "
                           "WHERE a.phone=? AND u.member_code='1002' AND u.status='active'",
                           (PHONE,)).fetchone()
    lines = [f"cloud: demo owner log-in: phone {PHONE}, member code {accounts.OWNER_CODE}, "
             f"password {PASSWORD}"]
    if member:
        lines.append(f"cloud: demo team member log-in: phone {PHONE}, member code 1002, "
                     f"password {MEMBER_PASSWORD}")
    return lines
