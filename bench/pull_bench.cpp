// A full pull of a library of 5,000 replies in 40 categories from the local cloud: a first look
// at page 1, then the 50 pages and the category list between two reads of the library's version,
// each its own request, mapped into the panel's records. Prints the median
// and the worst of repeated pulls against the 2 s budget. Run it with bench/run.sh pull (which
// starts the cloud); the optional argument is the number of pulls (default 5).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "library/cloud_sync.h"
#include "library/library_pull.h"
#include "library/panel_client.h"
#include "wine/cloud/cloud_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

json api(const testing_support::Cloud& cloud, const std::string& token, const std::string& path, const json& body) {
  auto c = cloud.client();
  httplib::Result r = c.Post("/api" + path, {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
  if (!r) return nullptr;
  const auto doc = json::parse(r->body, nullptr, false);
  return doc.is_object() ? doc.value("data", json(nullptr)) : json(nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
  const testing_support::Cloud cloud = testing_support::Cloud::from_environment();
  if (!cloud.usable()) {
    std::fprintf(stderr, "pull_bench: VELMARINTH_API must name the local cloud\n");
    return 1;
  }
  cloud.reset();
  const std::string token = cloud.login("13900000999").token;
  std::vector<int64_t> cats;
  for (int c = 0; c < 40; ++c)
    cats.push_back(api(cloud, token, "/categories", {{"name", "分类 " + std::to_string(c)}})["id"].get<int64_t>());
  for (int batch = 0; batch < 5; ++batch) {
    json items = json::array();
    for (int i = batch * 1000; i < (batch + 1) * 1000; ++i)
      items.push_back({{"title", "常用话术第 " + std::to_string(i) + " 条"},
                       {"content", "亲，您好！关于您咨询的第 " + std::to_string(i) +
                                       " 号订单，我们已经为您加急处理，预计 24 小时内发货，请您耐心等待。"},
                       {"category_id", cats[i % 40]}});
    api(cloud, token, "/replies/importBulk", {{"items", items}});
  }

  library::PanelClientRoutines client;
  client.current_token = [token] { return std::optional<std::string>(token); };
  library::set_panel_client_routines(client);
  const library::PanelRequest request = [](std::string_view m, std::string_view p, std::optional<json> b) {
    return library::panel_api_request(m, p, std::move(b));
  };

  std::vector<double> took;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    const library::PullResult r = library::pull_library(request);
    took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    const auto* lists = std::get_if<library::LibraryLists>(&r);
    if (!lists || lists->templates.size() != 5000 || lists->sub_cats.size() != 40) {
      std::fprintf(stderr, "pull_bench: the pull gave %s\n",
                   lists ? (std::to_string(lists->templates.size()) + " replies").c_str() : std::get<std::string>(r).c_str());
      return 1;
    }
  }
  std::sort(took.begin(), took.end());
  const double median = took[took.size() / 2];
  std::printf("pull of 5000 replies (1 + 50 pages, categories, 2 versions): median %.0f ms  best %.0f ms  worst %.0f ms  "
              "(budget 2000 ms: %s)  n=%zu\n",
              median, took.front(), took.back(), took.back() <= 2000 ? "met" : "MISSED", took.size());
  return 0;
}
