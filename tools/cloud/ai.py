# The AI service's stand-in: answers made from the request alone, so a test can predict every word.
from common import bad_request, require_object

STYLE_TEMPLATES = (
    ("安抚式", "亲，您说的「{m}」我们非常理解，给您带来不便真的很抱歉，我们马上为您处理。"),
    ("专业式", "您好，关于「{m}」，我们已核实相关情况，会按流程为您处理并及时反馈。"),
    ("简洁式", "收到，「{m}」马上为您处理。"),
    ("拉近式", "亲爱的，「{m}」这件事我懂您，交给我就好，放心～"),
    ("行动式", "针对「{m}」，我现在就为您安排，处理完第一时间通知您。"),
)


def _count(raw):
    """1 to 5 replies; absent or unreadable asks for all five."""
    if isinstance(raw, bool):
        return 5
    if isinstance(raw, str) and raw.strip().lstrip("-").isdigit():
        raw = int(raw.strip())
    if isinstance(raw, float) and raw.is_integer():
        raw = int(raw)
    if not isinstance(raw, int):
        return 5
    return min(5, max(1, raw))


def generate(body):
    """{replies: [{tag, content}]}: the first `count` styles in their fixed order; each content is
    the style's sentence around the trimmed message, followed by "（scenario）" when one is given."""
    body = require_object(body)
    message = body.get("message")
    message = message.strip() if isinstance(message, str) else ""
    if not message:
        raise bad_request("消息不能为空")
    scenario = body.get("scenario")
    scenario = scenario.strip() if isinstance(scenario, str) else ""
    suffix = f"（{scenario}）" if scenario else ""
    replies = [{"tag": tag, "content": template.format(m=message) + suffix}
               for tag, template in STYLE_TEMPLATES[:_count(body.get("count"))]]
    return {"replies": replies}


def custom(body):
    """{text}: the trimmed text followed by "（按要求：prompt）" with the trimmed prompt."""
    body = require_object(body)
    prompt, text = body.get("prompt"), body.get("text")
    prompt = prompt.strip() if isinstance(prompt, str) else ""
    text = text.strip() if isinstance(text, str) else ""
    if not prompt or not text:
        raise bad_request("参数不能为空")
    return {"text": f"{text}（按要求：{prompt}）"}
