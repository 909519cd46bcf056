// Popup menus from trees of entries: extension patterns, trees read from
// folders (empty sub-folders, links back to an ancestor, depth), the popup's
// texts and ids, the current choice on top, and file records of items.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "host/kernel/Files.h"
#include "host/user/Menus.h"
#include "host/user/Scripted.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/FolderMenus.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

using kestrom::testing::TempFolderTest;

// The result is the index of the dot that starts the matched extension, so the caller knows how
// much of the name to show: "drums.Aiff" gives 5, "a.b.mid" gives 3 because the last dot counts.
// Case is ignored and -1 means no pattern fits. A name without a dot matches only ".*", with 0.
TEST(MatchExtension, Patterns) {
  struct Case {
    const char* name;
    const char* patterns;
    int result;
  } cases[] = {
      {"x.wav", "*.WAV;*.AIF;*.AIFF", 1},   {"drums.Aiff", "*.WAV;*.AIF;*.AIFF", 5},
      {"x.aif", "*.WAV;*.AIF;*.AIFF", 1},   {"notes.txt", "*.WAV;*.AIF;*.AIFF", -1},
      {"x.wa", "*.WAV", -1},                {"x.wavx", "*.WAV", -1},
      {"README", "*.WAV;*.AIF", -1},        {"README", "*.WAV;.*", 0},
      {"a.b.mid", "*.MID", 3},              {"x.anything", "*.*", 1},
      {"x.w1v", "*.W?V", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchExtension(c.name, c.patterns), c.result) << c.name << " " << c.patterns;
}

// Walks one small tree through insertion, lookup, collection and removal. The root is a local
// object, so its children are freed by hand at the end instead of through one Delete of the whole
// tree.
TEST(MenuNodeTree, SeparatorsPathsAndSorting) {
  MenuNode root;
  root.InitFolder("root", false);
  const char* labels[] = {"  Piano", "bass", "Drums", "-", "", "Strings"};
  std::vector<MenuNode*> nodes;
  for (const char* l : labels) {
    MenuNode* n = new MenuNode;
    n->Init(l, false);
    nodes.push_back(n);
  }
  // Leading blanks go when Init's second argument is false; the long label further down and the
  // stray item in the folder test pass true.
  EXPECT_STREQ(nodes[0]->Text(), "Piano");
  EXPECT_EQ(nodes[3]->flags, 0x404);
  // An empty label is turned into a separator and reads back as "-", with the same flags as an
  // explicit one.
  EXPECT_EQ(nodes[4]->flags, 0x404);
  EXPECT_STREQ(nodes[4]->Text(), "-");
  // The path names submenus to be made on the way down, so Piano ends up in root > Keys >
  // Acoustic.
  root.InsertSorted(nodes[0], "Keys\\Acoustic");
  root.InsertSorted(nodes[1], nullptr);
  root.InsertSorted(nodes[2], nullptr);
  root.InsertSorted(nodes[5], "\\keys");  // found again without case
  // Must give back the submenu that the first insertion made. The checks below find it as root's
  // third child, which a duplicate "KEYS" would upset.
  MenuNode* keys = root.FindOrCreateSubmenu("KEYS", true);
  ASSERT_TRUE(keys->IsSubmenu());
  EXPECT_STREQ(root.firstChild->Text(), "bass");
  EXPECT_STREQ(root.firstChild->next->Text(), "Drums");
  EXPECT_EQ(root.firstChild->next->next, keys);
  EXPECT_STREQ(keys->firstChild->Text(), "Acoustic");
  EXPECT_STREQ(keys->firstChild->next->Text(), "Strings");
  EXPECT_EQ(root.FindParentOf(nodes[0]), keys->firstChild);
  // Positions count from 0, so 1 puts the separator directly after bass and ahead of Drums.
  root.InsertAt(nodes[3], 1, nullptr);
  EXPECT_EQ(root.firstChild->next, nodes[3]);
  // This node never entered the tree, so the cleanup loop at the end would not reach it.
  MenuNode::Delete(nodes[4]);

  // A label longer than the inline buffer lives on the heap.
  MenuNode* longOne = new MenuNode;
  std::string text(40, 'x');
  longOne->Init(text.c_str(), true);
  EXPECT_EQ(longOne->flags & kMenuNodeHeapLabel, kMenuNodeHeapLabel);
  EXPECT_EQ(longOne->Text(), text);
  root.InsertAt(longOne, kMenuNodeAtEnd, nullptr);

  // Sorting passes over separators: a label goes before the first greater one.
  MenuNode sorted;
  sorted.InitFolder("sorted", false);
  for (const char* l : {"b", "-", "a"}) {
    MenuNode* n = new MenuNode;
    n->Init(l, false);
    if (n->IsSeparator()) sorted.InsertAt(n, kMenuNodeAtEnd, nullptr);  // b, then the separator at the end
    else sorted.InsertSorted(n, nullptr);
  }
  EXPECT_STREQ(sorted.firstChild->Text(), "a");
  EXPECT_STREQ(sorted.firstChild->next->Text(), "b");
  EXPECT_TRUE(sorted.firstChild->next->next->IsSeparator());
  // The next pointer is read before Delete, since c is gone afterwards. Clearing firstChild then
  // keeps the local root from pointing at freed nodes when it goes out of scope.
  for (MenuNode* c = sorted.firstChild; c;) {
    MenuNode* n = c->next;
    MenuNode::Delete(c);
    c = n;
  }
  sorted.firstChild = nullptr;

  // Chains the leaves in display order, depth first. Separators are part of the chain but the
  // submenus Keys and Acoustic are not, so Piano follows Drums directly.
  root.CollectItems();
  std::vector<std::string> order;
  for (MenuNode* n = root.FirstItem(); n; n = n->chain) order.push_back(n->Text());
  EXPECT_EQ(order, (std::vector<std::string>{"bass", "-", "Drums", "Piano", "Strings", text}));
  EXPECT_TRUE(root.RemoveNode(nodes[1], true));
  // With false the node is only unlinked and still belongs to the caller, hence the delete on the
  // next line. The bass node, removed with true, is not touched again.
  EXPECT_TRUE(root.RemoveNode(longOne, false));
  delete longOne;
  MenuNode stray;
  stray.Init("stray", false);
  EXPECT_FALSE(root.RemoveNode(&stray, false));
  for (MenuNode* c = root.firstChild; c;) {
    MenuNode* n = c->next;
    MenuNode::Delete(c);
    c = n;
  }
  root.firstChild = nullptr;
}

// Both items start out in root > Only > Inner. Neither level offers a choice, so the two are
// dissolved and the items move up to the root in their old order.
TEST(MenuNodeTree, CollapseSingleSubmenus) {
  MenuNode* root = new MenuNode;
  root->InitFolder("root", false);
  for (const char* l : {"one", "two"}) {
    MenuNode* n = new MenuNode;
    n->Init(l, false);
    root->InsertSorted(n, "Only\\Inner");
  }
  root->CollapseSingleSubmenus();
  ASSERT_NE(root->firstChild, nullptr);
  EXPECT_STREQ(root->firstChild->Text(), "one");
  EXPECT_STREQ(root->firstChild->next->Text(), "two");
  MenuNode::Delete(root);
}

// Gives each test a temporary folder and a window set as the port's window. The port is shared
// state, so TearDown clears it before the window is destroyed and no later test sees a dead
// handle.
class FolderMenuTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    window_ = kestrom::testing::MakeTestWindow("FolderMenuTest", "menus", 40, 40, 300, 200);
    Port().window = window_;
  }
  void TearDown() override {
    Port().window = nullptr;
    DestroyWindow(window_);
  }
  HWND window_ = nullptr;
  // The stream is a temporary, so the file exists and is closed when the statement ends, before a
  // folder scan can look for it.
  void Touch(const std::string& name) { std::ofstream(Path(name)) << "x"; }
  void Folder(const std::string& name) { CreateDirectory(Path(name).c_str(), nullptr); }
  FileSpec Spec(const std::string& folder) {
    FileSpec s{};
    PathToFileSpec(Path(folder).c_str(), &s);
    return s;
  }
  // Counts the submenu levels below n, not n itself: a node with only plain items gives 0, one
  // with a single submenu of items gives 1.
  static int Depth(const MenuNode* n) {
    int best = 0;
    for (const MenuNode* c = n->firstChild; c; c = c->next)
      if (c->IsSubmenu()) best = std::max(best, 1 + Depth(c));
    return best;
  }
};

// Texts holds only a file that no pattern accepts, so its submenu would be empty and is left out.
// Folders and files are sorted together without case, which puts Drums before kick.wav and
// Snare.AIFF last.
TEST_F(FolderMenuTest, FilesFilteredAndEmptySubFoldersDropped) {
  Folder("Samples");
  Folder("Samples/Drums");
  Folder("Samples/Texts");
  Touch("Samples/kick.wav");
  Touch("Samples/Snare.AIFF");
  Touch("Samples/readme.txt");
  Touch("Samples/Drums/hat.aif");
  Touch("Samples/Texts/notes.txt");
  FileSpec spec = Spec("Samples");
  MenuNode* root = new MenuNode;
  root->BuildFromFolder(&spec, "Samples", "*.WAV;*.AIF;*.AIFF", 0, 0, nullptr, nullptr, nullptr);
  ASSERT_TRUE(root->IsFolderBuilt());
  std::vector<std::string> labels;
  for (MenuNode* c = root->firstChild; c; c = c->next) labels.push_back(c->Text());
  EXPECT_EQ(labels, (std::vector<std::string>{"Drums", "kick.wav", "Snare.AIFF"}));
  MenuNode* kick = root->firstChild->next;
  // The dot in "kick.wav" is at index 4. The label keeps the full name, needed for the file
  // record, while the popup shows only these first four characters.
  EXPECT_EQ(kick->shownLength, 4);
  EXPECT_EQ(kick->flags & kMenuNodeKeepBlanks, kMenuNodeKeepBlanks);

  // The popup shows names without extension; the chosen node comes back.
  host::test::ResetScripts();
  host::test::PushMenuAnswer(kMenuNodeFirstId + 3);  // Drums(4500) > hat(4501), kick(4502), Snare(4503)
  MenuNode* chosen = root->TrackPopup(10, 10, nullptr, nullptr, nullptr, nullptr);
  auto records = host::test::TakeMenuRecords();
  ASSERT_EQ(records.size(), 1u);
  std::vector<std::string> shown;
  // The record lists the top level only, so hat is absent here even though it takes an id between
  // Drums and kick.
  for (const auto& item : records[0].items) shown.push_back(item.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"Drums", "kick", "Snare"}));
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(chosen->Text(), "Snare.AIFF");

  // File record of an item, and the item found again from one.
  FileSpec out;
  ASSERT_EQ(root->GetFileSpec(&out, chosen), 1);
  EXPECT_EQ(std::string(out.folder) + out.name, Path("Samples/Snare.AIFF"));
  FileSpec upper = out;
  for (char* p = upper.name; *p; ++p) *p = static_cast<char>(std::toupper(*p));
  // The lookup ignores case: the record now says "SNARE.AIFF" and still leads to the same node.
  EXPECT_EQ(root->FindItemByName(&upper), chosen);
  MenuNode* hat = root->firstChild->firstChild;
  ASSERT_EQ(root->GetFileSpec(&out, hat), 1);
  EXPECT_EQ(std::string(out.folder) + out.name, Path("Samples/Drums/hat.aif"));
  MenuNode stray;
  stray.Init("stray", true);
  // The record still holds the path of hat.aif from the call before. For a node outside the tree
  // it must be emptied, or a caller could go on with the wrong file.
  EXPECT_EQ(root->GetFileSpec(&out, &stray), 0);
  EXPECT_EQ(out.folder[0], '\0');

  // No such file was created: AddFileItem works from the path alone. The folder part decides the
  // submenu, here Drums, and a path outside the tree's top folder adds nothing and gives null.
  FileSpec added = Spec("Samples/Drums/ride.wav");
  MenuNode* ride = root->AddFileItem(&added);
  ASSERT_NE(ride, nullptr);
  EXPECT_EQ(root->FindParentOf(ride), root->firstChild);
  FileSpec elsewhere = Spec("Other/x.wav");
  EXPECT_EQ(root->AddFileItem(&elsewhere), nullptr);
  MenuNode::Delete(root);
}

// Without patterns the filter function decides about each file. 0 leaves the file out, any other
// result becomes the node's value, so "a.syx" carries 'a'. The counter travels through the data
// pointer, as a lambda with captures could not be passed as a plain function.
TEST_F(FolderMenuTest, FilterValuesAndNoPatterns) {
  Folder("Any");
  Touch("Any/a.syx");
  Touch("Any/b");
  Touch("Any/skip.me");
  FileSpec spec = Spec("Any");
  MenuNode* root = new MenuNode;
  auto filter = [](const char* name, const char*, void* data) -> int32_t {
    ++*static_cast<int*>(data);
    return std::string(name) == "skip.me" ? 0 : static_cast<int32_t>(name[0]);
  };
  int calls = 0;
  root->BuildFromFolder(&spec, "Any", nullptr, 0, 0, filter, &calls, nullptr);
  EXPECT_EQ(calls, 3);
  ASSERT_NE(root->firstChild, nullptr);
  EXPECT_STREQ(root->firstChild->Text(), "a.syx");
  EXPECT_EQ(root->firstChild->value, 'a');
  ASSERT_NE(root->firstChild->next, nullptr);
  EXPECT_STREQ(root->firstChild->next->Text(), "b");
  EXPECT_EQ(root->firstChild->next->next, nullptr);
  MenuNode::Delete(root);
}

// Followed blindly, the link would give Sub a second child, Back, with Top's own content repeated
// inside it until the depth limit.
TEST_F(FolderMenuTest, LinkToAncestorStopsAndDepthIsLimited) {
  Folder("Top");
  Folder("Top/Sub");
  Touch("Top/Sub/s.wav");
  Touch("Top/t.wav");
  ASSERT_EQ(::symlink(Path("Top").c_str(), Path("Top/Sub/Back").c_str()), 0);
  FileSpec spec = Spec("Top");
  MenuNode* root = new MenuNode;
  root->BuildFromFolder(&spec, "Top", "*.WAV", 0, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(root->firstChild, nullptr);
  MenuNode* sub = root->firstChild;
  EXPECT_STREQ(sub->Text(), "Sub");
  // The link back to Top adds nothing: only s.wav is in Sub.
  ASSERT_NE(sub->firstChild, nullptr);
  EXPECT_STREQ(sub->firstChild->Text(), "s.wav");
  EXPECT_EQ(sub->firstChild->next, nullptr);
  MenuNode::Delete(root);

  // A chain of eight nested folders gives at most five folder levels, the top one included.
  std::string p = "Deep";
  Folder(p);
  // Each level gets a matching file, so none is dropped for being empty and only the limit can cut
  // the chain. With Deep as level one, d0 to d3 remain and Depth gives 4.
  for (int i = 0; i < 8; ++i) {
    p += "/d" + std::to_string(i);
    Folder(p);
    Touch(p + "/f.wav");
  }
  FileSpec deep = Spec("Deep");
  root = new MenuNode;
  root->BuildFromFolder(&deep, "Deep", "*.WAV", 0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(Depth(root) + 1, kMenuNodeMaxFolderDepth);
  MenuNode::Delete(root);
}

TEST_F(FolderMenuTest, CurrentNodeOnTopAndChoosingItIsNoChoice) {
  MenuNode* root = new MenuNode;
  root->InitFolder("root", false);
  std::vector<MenuNode*> items;
  for (const char* l : {"Alpha", "Beta", "Gamma"}) {
    MenuNode* n = new MenuNode;
    n->Init(l, false);
    root->InsertSorted(n, l[0] == 'G' ? "More" : nullptr);
    items.push_back(n);
  }
  // With Beta current, ids run over the copy (4500), its separator (4501), Alpha (4502), Beta
  // (4503), More (4504) and Gamma (4505). Separators and submenus use up ids too, so an answer
  // must count them.
  struct Case {
    UINT answer;
    MenuNode* expected;
  } cases[] = {
      {kMenuNodeFirstId, nullptr},           // the checked copy on top
      {kMenuNodeFirstId + 3, nullptr},       // Beta itself, the current node
      {kMenuNodeFirstId + 2, items[0]},      // Alpha
      {kMenuNodeFirstId + 5, items[2]},      // Gamma inside More (4504)
      {0, nullptr},                          // closed without a choice
  };
  for (const Case& c : cases) {
    // Drops answers and records left from the previous round, so that records[0] belongs to this
    // popup.
    host::test::ResetScripts();
    host::test::PushMenuAnswer(c.answer);
    MenuNode* chosen = root->TrackPopup(0, 0, nullptr, items[1], nullptr, nullptr);
    EXPECT_EQ(chosen, c.expected) << c.answer;
    auto records = host::test::TakeMenuRecords();
    ASSERT_EQ(records.size(), 1u);
    const auto& shown = records[0].items;
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, "Beta");
    EXPECT_TRUE(shown[0].flags & MF_CHECKED);
    EXPECT_TRUE(shown[1].flags & MF_SEPARATOR);
    // The copy is gone again and Beta's flags are back.
    EXPECT_STREQ(root->firstChild->Text(), "Alpha");
    // The check mark and default state exist only while the popup is up; left behind, they would
    // show in the next popup with a different current node.
    EXPECT_EQ(items[1]->flags & (kMenuNodeChecked | kMenuNodeDefault), 0);
  }

  // With a selection callback the choice goes to it and null comes back.
  static MenuNode* gotRoot;
  static MenuNode* gotChoice;
  static uint16_t rootFlags;
  gotRoot = gotChoice = nullptr;
  // No current node is passed this time, so nothing is put on top and the first id is Alpha
  // itself.
  host::test::PushMenuAnswer(kMenuNodeFirstId);
  MenuNode* chosen = root->TrackPopup(
      0, 0,
      [](MenuNode* r, MenuNode* n) {
        gotRoot = r;
        gotChoice = n;
        rootFlags = r->flags;
      },
      nullptr, nullptr, nullptr);
  EXPECT_EQ(chosen, nullptr);
  EXPECT_EQ(gotRoot, root);
  EXPECT_EQ(gotChoice, items[0]);
  // The flag marks the root for the length of the callback only, and must be off again once
  // TrackPopup returns.
  EXPECT_TRUE(rootFlags & kMenuNodeInCallback);
  EXPECT_FALSE(root->flags & kMenuNodeInCallback);

  // A filter leaves items out; the ids count only what is shown.
  host::test::ResetScripts();
  host::test::PushMenuAnswer(kMenuNodeFirstId);  // Beta: Alpha takes no id
  chosen = root->TrackPopup(
      0, 0, nullptr, nullptr, [](MenuNode* n, void*) -> int32_t { return std::string(n->Text()) != "Alpha"; },
      nullptr);
  EXPECT_EQ(chosen, items[1]);
  MenuNode::Delete(root);
}

// TrackPopup still needs the root after the callback returns, so Delete from inside only takes
// note and the tracking frees the tree at its end. The test therefore never deletes root itself,
// and must not touch it after TrackPopup.
TEST_F(FolderMenuTest, ATreeDeletedWhileItsPopupIsUpGoesWhenTheTrackingEnds) {
  MenuNode* root = new MenuNode;
  root->InitFolder("root", false);
  MenuNode* item = new MenuNode;
  item->Init("Only", false);
  root->InsertSorted(item, nullptr);
  static bool deletedInside;
  deletedInside = false;
  host::test::ResetScripts();
  host::test::PushMenuAnswer(kMenuNodeFirstId);
  MenuNode* chosen = root->TrackPopup(
      0, 0,
      [](MenuNode* r, MenuNode*) {
        MenuNode::Delete(r);  // waits: the popup of r is still being tracked
        // Reading r after Delete is valid only because the deletion waits. Despite its name, the
        // variable turns true when the tree is still there.
        deletedInside = r->firstChild != nullptr;
      },
      nullptr, nullptr, nullptr);
  EXPECT_TRUE(deletedInside);  // still whole inside the callback
  EXPECT_EQ(chosen, nullptr);
  // A later tree tracks normally (the deferred one is gone, not deleted twice).
  MenuNode* other = new MenuNode;
  other->InitFolder("other", false);
  MenuNode* x = new MenuNode;
  x->Init("X", false);
  other->InsertSorted(x, nullptr);
  host::test::PushMenuAnswer(kMenuNodeFirstId);
  EXPECT_EQ(other->TrackPopup(0, 0, nullptr, nullptr, nullptr, nullptr), x);
  MenuNode::Delete(other);
}

}  // namespace
