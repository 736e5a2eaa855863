// What a pull keeps of the panel's own library: the favourite marks and the hand-made order,
// from one table of situations.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "library/local_marks.h"

namespace {

using library::ReplyTemplate;
using std::string;
using std::vector;

// Scripts as "A1*.x": cloud id from the letter A ("_" for none), id A1 (the letter when nothing
// follows it), "*" for a favourite mark, category x.
vector<ReplyTemplate> scripts(const string& text) {
  vector<ReplyTemplate> out;
  std::istringstream in(text);
  for (string token; in >> token;) {
    // Each token needs its dot: without one, the whole token would become both the id and the
    // category.
    const size_t dot = token.find('.');
    string id = token.substr(0, dot);
    const bool fav = !id.empty() && id.back() == '*';
    if (fav) id.pop_back();
    ReplyTemplate t;
    t.id = id;
    // The cloud id is the letter's character code, so A1 and A2 share one cloud id while their ids
    // differ. That is how the table writes duplicates.
    if (id[0] != '_') t._cloudId = id[0];
    t.title = "标题" + id;
    t.subCat = token.substr(dot + 1);
    t.fav = fav;
    out.push_back(t);
  }
  return out;
}

// The reverse of scripts, with the star before the dot. Cloud ids show only through the letter.
string shown(const vector<ReplyTemplate>& list) {
  string out;
  for (const ReplyTemplate& t : list) out += (out.empty() ? "" : " ") + t.id + (t.fav ? "*" : "") + "." + t.subCat;
  return out;
}

TEST(LibraryMarks, APullKeepsStarsAndTheUsersOrder) {
  struct Case {
    const char* why;
    const char* local;
    const char* pulled;
    const char* want;
  };
  // A new script goes before the nearest script that follows it in the pull, is known locally and
  // shares its category. With "B.x A.x" here and "A.x N.x B.x" pulled, N is followed by B, so the
  // result is "N.x B.x A.x". Without such a neighbour it goes to the end.
  const Case cases[] = {
      {"order and stars kept", "C.x A*.x B.x", "A.x B.x C.x", "C.x A*.x B.x"},
      {"a new one between two known ones", "A.x B*.x", "A.x N.x B.x", "A.x N.x B*.x"},
      {"a new one goes before the known one the server lists after it", "B.x A.x", "A.x N.x B.x", "N.x B.x A.x"},
      {"new ones at the end", "B.x A.x", "A.x B.x N.x M.x", "B.x A.x N.x M.x"},
      {"new ones before the same neighbour keep the server's order", "B.x A.x", "M.x N.x A.x B.x", "B.x M.x N.x A.x"},
      {"only a neighbour of its own category counts", "A.x B.y", "N.x B.y A.x", "N.x A.x B.y"},
      {"no known one of its category after it: the end", "A.x B.y", "B.y N.y A.x", "A.x B.y N.y"},
      {"deleted on the server, with its star", "C*.x B.x A*.x", "A.x B.x", "B.x A*.x"},
      {"moved to another category: keeps its star, placed as a new one there", "C.y A*.x B.x", "A.y B.x C.y",
       "A*.y C.y B.x"},
      {"an empty list gives the pull as it is, without stars", "", "B.x A.y C.x", "B.x A.y C.x"},
      {"a cloud id held twice: the first place and mark count", "A1*.x B.x A2.x", "B.x A.x", "A*.x B.x"},
      {"a cloud id the server repeats: the repeat is a new one, marked too", "B.x A*.x", "A1.x B.x A2.x",
       "B.x A1*.x A2*.x"},
      {"scripts without a cloud id match nothing", "_1*.x B.x A.x", "A.x B.x _2.x", "B.x A.x _2.x"},
      {"a script made here keeps its place once the server knows its id", "N*.x A.x B.x", "A.x B.x N.x",
       "N*.x A.x B.x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const vector<ReplyTemplate> pulled = scripts(c.pulled);
    const vector<ReplyTemplate> got = library::keep_local_marks(scripts(c.local), pulled);
    EXPECT_EQ(shown(got), c.want);
    // Merging may neither drop a pulled script nor add a local one the server no longer lists.
    ASSERT_EQ(got.size(), pulled.size()) << "every pulled script, once";
  }
}

TEST(LibraryMarks, TheServerDecidesEverythingButTheMarkAndThePlace) {
  // The two sides share only cloud id 7 and the category, so the match cannot rest on the id,
  // which changes from local_1 to srv_7.
  vector<ReplyTemplate> local = {{"local_1", 7, "旧标题", "旧内容", "cat_1", true}};
  const vector<ReplyTemplate> pulled = {{"srv_7", 7, "新标题", "新内容", "cat_1", false}};
  const vector<ReplyTemplate> got = library::keep_local_marks(local, pulled);
  ASSERT_EQ(got.size(), 1u);
  // Compares whole scripts: id, title and content come from the pull, and the final true is the
  // local favourite mark replacing the pulled false.
  EXPECT_EQ(got[0], (ReplyTemplate{"srv_7", 7, "新标题", "新内容", "cat_1", true}));
}

}  // namespace
