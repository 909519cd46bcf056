/*
 * Keeps menu entries as trees of singly linked nodes and turns such a tree into a Windows popup
 * for one call. Trees are filled by path or by reading a folder recursively, mostly through the
 * same sorted or positional linking, which also maintains the pointer to the last child. To show
 * one, TrackPopup puts a copy of the current entry on top, numbers the entries while building the
 * menu, and repeats that numbering afterwards to turn the returned id back into a node. Between
 * those two passes the tree must not change. Two file-level pointers let a tree that is being
 * shown outlive a request to delete it.
 */
#include "kestrom/platform/FolderMenus.h"

#include <cstring>
#include <string>

#include "host/base/Strings.h"
#include "host/kernel/Paths.h"
#include "host/user/Menus.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/DrawingPort.h"

namespace {

// The tree whose popup is up, and one tree whose deletion waits for it.
MenuNode* gTracked = nullptr;
MenuNode* gDeferred = nullptr;
// Raised only around the TrackPopupMenu call itself, so it is already lowered again when a
// selection callback runs.
int gTrackNesting = 0;

// Subtracts the lowered characters at the first difference, or returns 0 when both strings end
// together. A prefix sorts first: "ab" against "abc" compares the terminator with 'c' and gives a
// negative result.
int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = host::LowerChar(*a), cb = host::LowerChar(*b);
    if (ca != cb || !ca) return ca - cb;
  }
}

bool IsSep(char c) { return c == '\\' || c == '/'; }

void DeleteTree(MenuNode* node) {
  for (MenuNode* c = node->firstChild; c;) {
    MenuNode* n = c->next;
    DeleteTree(c);
    c = n;
  }
  delete node;
}

// The separator a folder path is written with: the one it already uses.
char SeparatorOf(const char* path) {
  // The first separator decides, so "C:/Snd" is continued with '/'.
  for (const char* p = path; *p; ++p)
    if (IsSep(*p)) return *p;
  return '\\';
}

}  // namespace

// Compares only what follows the last dot, pattern by pattern. For "a.b.WAV" and "*.aif;*.wav" the
// dot is at 3; 'a' fails against 'W', then "wav" uses up the whole extension and 3 is returned. An
// extension longer than the pattern, such as "wave", does not match.
int MatchExtension(const char* name, const char* patterns) {
  if (!name || !patterns) return -1;
  const char* dot = std::strrchr(name, '.');
  // The 0 for a name without a dot works as a shownLength too, where it means that the whole label
  // is shown.
  if (!dot) return std::strstr(patterns, ".*") ? 0 : -1;
  const char* ext = dot + 1;
  for (const char* p = patterns; *p;) {
    const char* end = std::strchr(p, ';');
    if (!end) end = p + std::strlen(p);
    const char* e = ext;
    bool matched = false, failed = false;
    for (const char* q = p; q < end && !matched && !failed; ++q) {
      if (*q == '*') continue;
      if (*q == '.') {
        if (q + 1 < end && q[1] == '*') matched = true;
        continue;
      }
      if (!*e) failed = true;
      else if (*q == '?' || host::LowerChar(*q) == host::LowerChar(*e)) ++e;
      else failed = true;
    }
    if (matched || (!failed && !*e)) return static_cast<int>(dot - name);
    // Steps past the ';', or stays on the terminator so that the loop ends.
    p = *end ? end + 1 : end;
  }
  return -1;
}

void MenuNode::FreeLabel() {
  delete[] heapLabel;
  heapLabel = nullptr;
  flags &= ~kMenuNodeHeapLabel;
  inlineLabel[0] = '\0';
}

// The old label is freed first, so label must not point into this node's own text. Up to 31
// characters fit inline; 32 or more go to the heap.
void MenuNode::SetLabel(const char* label) {
  FreeLabel();
  size_t n = std::strlen(label);
  if (n < sizeof inlineLabel) {
    std::memcpy(inlineLabel, label, n + 1);
    return;
  }
  heapLabel = new (std::nothrow) char[n + 1];
  if (heapLabel) {
    std::memcpy(heapLabel, label, n + 1);
    flags |= kMenuNodeHeapLabel;
  } else {
    // Without heap memory the label is shortened to the inline buffer; heapLabel is null by now,
    // so Text() reads that buffer.
    host::CopyBounded(inlineLabel, sizeof inlineLabel, label);
  }
}

// Replaces all flags, so callers add theirs afterwards. SetLabel comes after the assignment
// because it may set kMenuNodeHeapLabel, which would otherwise be lost.
void MenuNode::Init(const char* label, bool keepBlanks) {
  if (!label) label = "";
  if (!*label || !std::strcmp(label, "-")) {
    flags = kMenuNodeGreyed | kMenuNodeSeparator;
    SetLabel("-");
    return;
  }
  flags = keepBlanks ? kMenuNodeKeepBlanks : 0;
  if (!keepBlanks)
    while (*label == ' ') ++label;
  SetLabel(label);
}

// Children already linked are forgotten, not deleted, so this is for a node that has none.
void MenuNode::InitFolder(const char* label, bool keepBlanks) {
  Init(label, keepBlanks);
  flags |= kMenuNodeSubmenu;
  firstChild = lastChild_ = nullptr;
  mayHoldSubmenus_ = false;
}

// ---- Tree upkeep ----------------------------------------------------------------------

void MenuNode::LinkAfter(MenuNode* previous, MenuNode* node) {
  // Set here but not reset by Unlink: true may be out of date, while false has to stay reliable
  // for FolderInTree.
  if (node->IsSubmenu()) mayHoldSubmenus_ = true;
  if (previous) {
    node->next = previous->next;
    previous->next = node;
  } else {
    node->next = firstChild;
    firstChild = node;
  }
  if (!node->next) lastChild_ = node;
}

// Places node before the first greater entry, so equal labels keep their order of insertion.
// Separators and unsorted entries never count as greater and are walked past.
void MenuNode::LinkSorted(MenuNode* node) {
  auto greater = [&](const MenuNode* s) {
    return !s->IsSeparator() && !(s->flags & kMenuNodeUnsorted) && CompareNoCase(s->Text(), node->Text()) > 0;
  };
  // Entries usually come in order: append without a walk when the last one
  // takes part in sorting and is not greater.
  const bool lastSorts = lastChild_ && !lastChild_->IsSeparator() && !(lastChild_->flags & kMenuNodeUnsorted);
  // The last entry must take part in sorting: with A, D and a separator, C belongs before D, but
  // the separator is "not greater" and would wrongly invite an append.
  if (!lastChild_ || (lastSorts && !greater(lastChild_))) {
    LinkAfter(lastChild_, node);
    return;
  }
  MenuNode* previous = nullptr;
  for (MenuNode* s = firstChild; s && !greater(s); s = s->next) previous = s;
  LinkAfter(previous, node);
}

// Handles direct children only and does nothing for other nodes. The node is not deleted; it
// passes to the caller with next cleared.
void MenuNode::Unlink(MenuNode* node) {
  MenuNode* previous = nullptr;
  for (MenuNode* s = firstChild; s; previous = s, s = s->next) {
    if (s != node) continue;
    (previous ? previous->next : firstChild) = s->next;
    if (lastChild_ == s) lastChild_ = previous;
    s->next = nullptr;
    return;
  }
}

// Resolves one component per call. "Tools\Paint" finds or creates Tools, then continues there with
// "\Paint"; leading, doubled and trailing separators are skipped.
MenuNode* MenuNode::FindOrCreateSubmenu(const char* path, bool sorted) {
  if (!path) return this;
  while (IsSep(*path)) ++path;
  if (!*path) return this;
  const char* end = path;
  while (*end && !IsSep(*end)) ++end;
  char component[64];
  size_t n = static_cast<size_t>(end - path);
  // Cut before the search as well as before creation, so the same overlong name finds its submenu
  // again.
  if (n > sizeof component - 1) n = sizeof component - 1;
  std::memcpy(component, path, n);
  component[n] = '\0';
  for (MenuNode* c = firstChild; c; c = c->next)
    if (c->IsSubmenu() && !CompareNoCase(c->Text(), component)) return c->FindOrCreateSubmenu(end, sorted);
  MenuNode* sub = new MenuNode;
  // A leading blank must be kept, or the stored label would differ from the component and the next
  // lookup would create a second submenu.
  sub->InitFolder(component, component[0] == ' ');
  if (sorted) LinkSorted(sub);
  else LinkAfter(lastChild_, sub);
  return sub->FindOrCreateSubmenu(end, sorted);
}

void MenuNode::InsertSorted(MenuNode* node, const char* path) {
  FindOrCreateSubmenu(path, true)->LinkSorted(node);
}

void MenuNode::InsertAt(MenuNode* node, int32_t index, const char* path) {
  // The copy and its separator would otherwise be counted by index.
  RemoveTopCopy();
  MenuNode* sub = FindOrCreateSubmenu(path, false);
  MenuNode* previous = nullptr;
  // With children A and B, index 1 stops with previous at A, so node goes between them. Index 0
  // means the front, and an index past the end appends.
  for (MenuNode* s = sub->firstChild; s && index > 0; s = s->next, --index) previous = s;
  sub->LinkAfter(previous, node);
}

MenuNode* MenuNode::FindParentOf(const MenuNode* node) {
  for (MenuNode* c = firstChild; c; c = c->next) {
    if (c == node) return this;
    if (c->IsSubmenu())
      if (MenuNode* p = c->FindParentOf(node)) return p;
  }
  return nullptr;
}

bool MenuNode::RemoveNode(MenuNode* node, bool deleteNode) {
  MenuNode* parent = FindParentOf(node);
  if (!parent) return false;
  parent->Unlink(node);
  if (deleteNode) Delete(node);
  return true;
}

// Works from the bottom up: in root > A > B > (x, y), A first takes over x and y from B, then root
// takes them from A. The labels of the removed levels disappear.
void MenuNode::CollapseSingleSubmenus() {
  for (MenuNode* c = firstChild; c; c = c->next)
    if (c->IsSubmenu()) c->CollapseSingleSubmenus();
  while (firstChild && !firstChild->next && firstChild->IsSubmenu()) {
    MenuNode* only = firstChild;
    firstChild = only->firstChild;
    lastChild_ = only->lastChild_;
    mayHoldSubmenus_ = only->mayHoldSubmenus_;
    only->firstChild = only->lastChild_ = nullptr;
    // The destructor frees the label but not the children, which belong to this node now.
    delete only;
  }
}

void MenuNode::Delete(MenuNode* node) {
  if (!node) return;
  // Only the root held in gTracked is put off; a node below it is deleted at once.
  if (node == gTracked) {
    if (gDeferred && gDeferred != node) DeleteTree(gDeferred);
    gDeferred = node;
    return;
  }
  if (gDeferred && gDeferred != gTracked) {
    DeleteTree(gDeferred);
    gDeferred = nullptr;
  }
  if (gDeferred == node) gDeferred = nullptr;
  DeleteTree(node);
}

// Walks the whole tree without stopping at the hit, because submenus off the path must lose the
// mark of an earlier call.
bool MenuNode::MarkPathTo(const MenuNode* node) {
  bool on = false;
  for (MenuNode* c = firstChild; c; c = c->next) {
    if (c == node) on = true;
    if (c->IsSubmenu()) {
      if (c->MarkPathTo(node)) {
        c->flags |= kMenuNodeDefault;
        on = true;
      } else {
        c->flags &= ~kMenuNodeDefault;
      }
    }
  }
  return on;
}

// The end of the chain is carried across the recursion: A, Sub(B, C), D becomes A, B, C, D.
// Separators are included. The chain is a snapshot and has to be collected again after the tree
// changes.
void MenuNode::CollectItems() {
  MenuNode* last = nullptr;
  chain = nullptr;
  auto walk = [&](auto& self, MenuNode* sub) -> void {
    for (MenuNode* c = sub->firstChild; c; c = c->next) {
      if (c->IsSubmenu()) {
        self(self, c);
        continue;
      }
      c->chain = nullptr;
      (last ? last->chain : chain) = c;
      last = c;
    }
  };
  walk(walk, this);
}

// ---- The popup ------------------------------------------------------------------------

void MenuNode::RemoveTopCopy() {
  if (!topCopy) return;
  MenuNode* copy = topCopy;
  topCopy = nullptr;
  // The copy is followed by its separator.
  MenuNode* separator = copy->next;
  // Unlink clears next, so the separator has to be fetched before this.
  Unlink(copy);
  delete copy;
  // Checked because another entry may have been linked in behind the copy since.
  if (separator && separator == firstChild && separator->IsSeparator()) {
    Unlink(separator);
    delete separator;
  }
}

void MenuNode::SetCurrentNode(MenuNode* node) {
  RemoveTopCopy();
  current = node;
  if (!node) return;
  MenuNode* separator = new MenuNode;
  separator->Init("-", false);
  // Both go to the front, so the separator is linked first to end up below the copy.
  LinkAfter(nullptr, separator);
  MenuNode* copy = new MenuNode;
  copy->SetLabel(node->Text());
  copy->shownLength = node->shownLength;
  // This overwrites the heap flag that SetLabel just set, so it is taken from node, whose text is
  // equally long. Lacking kMenuNodeKeepBlanks, the copy is not found by FindItemByName.
  copy->flags = kMenuNodeChecked | kMenuNodeDefault | (node->flags & kMenuNodeHeapLabel);
  LinkAfter(nullptr, copy);
  topCopy = copy;
}

// Every entry added takes the next id, submenus included; nodes that are not
// added carry kMenuNodeLeftOut so that ItemByIndex counts the same way.
void MenuNode::BuildPopup(HMENU menu, UINT* id, MenuItemFilter filter, void* filterData, bool* any) {
  firstId = *id;
  bool defaultSet = false;
  for (MenuNode* c = firstChild; c; c = c->next) {
    // Set in advance and cleared once the entry is in the menu, so each early continue leaves it
    // set.
    c->flags |= kMenuNodeLeftOut;
    if (c->IsSeparator()) {
      // A separator uses up an id but does not set any, so a submenu holding nothing else is
      // dropped.
      AppendMenu(menu, MF_SEPARATOR, (*id)++, nullptr);
      c->flags &= ~kMenuNodeLeftOut;
      continue;
    }
    std::string text(c->Text());
    // "song.wav" with shownLength 4 is shown as "song"; the node keeps the full text.
    if (c->shownLength > 0 && static_cast<size_t>(c->shownLength) < text.size()) text.resize(c->shownLength);
    if (c->IsSubmenu()) {
      UINT own = (*id)++;
      HMENU sub = CreatePopupMenu();
      bool got = false;
      c->BuildPopup(sub, id, filter, filterData, &got);
      if (!got) {
        DestroyMenu(sub);
        *id = own;
        c->menu = nullptr;
        continue;
      }
      c->menu = sub;
      UINT f = MF_POPUP | MF_STRING | ((c->flags & kMenuNodeDefault) ? MF_HILITE : 0);
      // Windows receives the submenu handle in place of an id; own is spent only to keep the count
      // in step with ItemByIndex.
      AppendMenu(menu, f, reinterpret_cast<UINT_PTR>(sub), text.c_str());
    } else {
      // The current entry and its copy are shown without asking the filter.
      bool offered = c != topCopy && c != current;
      if (offered && filter && !filter(c, filterData)) continue;
      UINT f = MF_STRING | ((c->flags & kMenuNodeChecked) ? MF_CHECKED : 0) |
               ((c->flags & kMenuNodeGreyed) ? MF_GRAYED : 0);
      UINT own = (*id)++;
      AppendMenu(menu, f, own, text.c_str());
      // The first marked entry of each menu level wins, which at the top level is the copy.
      if ((c->flags & kMenuNodeDefault) && !defaultSet) {
        SetMenuDefaultItem(menu, own, FALSE);
        defaultSet = true;
      }
    }
    c->flags &= ~kMenuNodeLeftOut;
    *any = true;
  }
}

// Repeats the numbering of BuildPopup. With A, Sub(B), D the ids are 4500, 4501, 4502 and 4503, so
// 4502 leads into Sub and returns B. A left-out submenu is not entered, matching the ids that were
// handed back.
MenuNode* MenuNode::ItemByIndex(UINT id, UINT* counter) {
  for (MenuNode* c = firstChild; c; c = c->next) {
    if (c->flags & kMenuNodeLeftOut) continue;
    UINT own = (*counter)++;
    if (own == id) return c;
    if (c->IsSubmenu())
      if (MenuNode* found = c->ItemByIndex(id, counter)) return found;
  }
  return nullptr;
}

MenuNode* MenuNode::TrackPopup(int x, int y, MenuSelectCallback callback, MenuNode* currentNode,
                               MenuItemFilter filter, void* filterData) {
  select = callback;
  if (gDeferred && gDeferred == gTracked && gTrackNesting == 0) {
    MenuNode* d = gDeferred;
    gDeferred = gTracked = nullptr;
    if (d != this) DeleteTree(d);
  }
  RemoveTopCopy();
  if (currentNode && currentNode->IsSeparator()) currentNode = nullptr;
  // The check and default marks are lent to the node for this popup only and taken back after it
  // closes.
  uint16_t savedFlags = currentNode ? currentNode->flags : 0;
  SetCurrentNode(currentNode);
  if (currentNode) {
    currentNode->flags |= kMenuNodeChecked | kMenuNodeDefault;
    MarkPathTo(currentNode);
  }

  HMENU popup = CreatePopupMenu();
  UINT id = kMenuNodeFirstId;
  bool any = false;
  BuildPopup(popup, &id, filter, filterData, &any);

  MenuNode* previousTracked = gTracked;
  gTracked = this;
  POINT at{x, y};
  HWND owner = Port().window;
  if (owner) ClientToScreen(owner, &at);
  else owner = TheApp().frame;
  ++gTrackNesting;
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, instead of
  // sending a command message.
  UINT chosenId = static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTBUTTON, at.x, at.y, 0,
                                                   owner, nullptr));
  --gTrackNesting;
  DestroyMenu(popup);
  if (currentNode) currentNode->flags = savedFlags;

  // Finish: the node that got the id, counted in the order of the build.
  MenuNode* chosen = nullptr;
  if (chosenId >= kMenuNodeFirstId) {
    UINT counter = kMenuNodeFirstId;
    // Must come before RemoveTopCopy: the copy and its separator hold the first two ids, and
    // without them the count would be off by two.
    chosen = ItemByIndex(chosenId, &counter);
    if (chosen && chosen->IsSubmenu()) chosen = nullptr;
  }
  if (chosen && (chosen == currentNode || chosen == topCopy)) chosen = nullptr;
  RemoveTopCopy();
  current = nullptr;
  if (chosen && callback) {
    // gTracked still names this tree, so Delete on the root from inside the callback is only noted
    // in gDeferred.
    flags |= kMenuNodeInCallback;
    callback(this, chosen);
    flags &= ~kMenuNodeInCallback;
    chosen = nullptr;
  }
  gTracked = previousTracked;
  // Carries out a delete requested meanwhile, once no outer popup is tracked. The root is gone
  // after this, so a caller whose callback may delete it must not use it again.
  if (gDeferred == this && !gTracked) {
    gDeferred = nullptr;
    DeleteTree(this);
    return nullptr;
  }
  return chosen;
}

// ---- Folders --------------------------------------------------------------------------

bool MenuNode::FolderInTree(const std::string& real, const MenuNode* except) const {
  if (!mayHoldSubmenus_) return false;
  for (const MenuNode* c = firstChild; c; c = c->next) {
    if (!c->IsSubmenu()) continue;
    // The node being built is already linked and has its realFolder_, so without except it would
    // find itself.
    if (c != except && c->IsFolderBuilt() && c->realFolder_ == real) return true;
    if (c->FolderInTree(real, except)) return true;
  }
  return false;
}

MenuNode* MenuNode::BuildFromFolder(const FileSpec* fileSpec, const char* label, const char* patterns,
                                    int32_t passA, int32_t passB, MenuFileFilter filter, void* filterData,
                                    MenuNode* parent) {
  InitFolder(label ? label : "", true);
  flags |= kMenuNodeChecked | (parent ? (parent->flags & kMenuNodeInherited) : 0);
  parentFolder = parent;

  std::string path = fileSpec->folder;
  if (fileSpec->name[0]) {
    path += fileSpec->name;
    path += SeparatorOf(fileSpec->folder);
  } else if (!path.empty() && !IsSep(path.back())) {
    path += SeparatorOf(path.c_str());
  }
  host::CopyBounded(folderPath, sizeof folderPath, path);
  realFolder_ = host::ResolvedHostPath(folderPath);
  if (realFolder_.empty()) return this;

  // Loop guard: no deeper than the folder levels allowed, and no folder that
  // the tree already holds (a link back to an ancestor stops there).
  int depth = 0;
  const MenuNode* top = this;
  for (const MenuNode* p = parent; p; p = p->parentFolder) {
    ++depth;
    top = p;
  }
  // The starting folder has depth 0; a folder at depth 5 is not read, stays empty and is dropped
  // by its parent.
  if (depth >= kMenuNodeMaxFolderDepth) return this;
  for (const MenuNode* p = parent; p; p = p->parentFolder)
    if (p->realFolder_ == realFolder_) return this;
  // FolderInTree examines only nodes below top, so the ancestor walk before it is what catches a
  // link back to top itself.
  if (top != this && top->FolderInTree(realFolder_, this)) return this;

  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((path + "*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return this;
  do {
    const char* name = data.cFileName;
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      MenuNode* sub = new MenuNode;
      FileSpec subSpec{};
      host::CopyBounded(subSpec.folder, sizeof subSpec.folder, folderPath);
      host::CopyBounded(subSpec.name, sizeof subSpec.name, name);
      subSpec.drive = fileSpec->drive;
      // Linked in while it is read, so that the loop guard sees it.
      mayHoldSubmenus_ = true;
      // LinkAfter cannot recognise sub as a submenu yet, since its flags are set only inside
      // BuildFromFolder; mayHoldSubmenus_ is therefore set by hand first.
      LinkAfter(lastChild_, sub);
      sub->BuildFromFolder(&subSpec, name, patterns, passA, passB, filter, filterData, this);
      // Its label exists only now, so the sorted place can be found only now. A folder that
      // yielded no entries is deleted.
      Unlink(sub);
      if (sub->firstChild) LinkSorted(sub);
      else Delete(sub);
      continue;
    }
    int dot = -1;
    if (patterns && *patterns) {
      dot = MatchExtension(name, patterns);
      if (dot < 0) continue;
    } else {
      const char* d = std::strrchr(name, '.');
      dot = d ? static_cast<int>(d - name) : 0;
    }
    int32_t v = 1;
    if (filter) {
      v = filter(name, folderPath, filterData);
      if (!v) continue;
    }
    MenuNode* item = new MenuNode;
    // Keeping blanks preserves the exact file name, and the flag also marks the item as a file for
    // GetFileSpec and FindItemByName.
    item->Init(name, true);
    item->flags |= flags & kMenuNodeInherited;
    item->value = v;
    item->shownLength = static_cast<int16_t>(dot);
    LinkSorted(item);
  } while (FindNextFile(find, &data));
  FindClose(find);
  return this;
}

// Joins the parent's folderPath with the node's full text, extension included. Returns 0 with a
// zeroed record when node is not below this one or does not carry the file mark.
int32_t MenuNode::GetFileSpec(FileSpec* fileSpec, const MenuNode* node) {
  MenuNode* parent = node ? FindParentOf(node) : nullptr;
  if (!parent || !(node->flags & kMenuNodeKeepBlanks)) {
    std::memset(fileSpec, 0, sizeof *fileSpec);
    return 0;
  }
  std::memset(fileSpec, 0, sizeof *fileSpec);
  host::CopyBounded(fileSpec->folder, sizeof fileSpec->folder, parent->folderPath);
  host::CopyBounded(fileSpec->name, sizeof fileSpec->name, node->Text());
  // "C:\Snd\" gives 'c' - 'a' = 2.
  fileSpec->drive = host::LowerChar(fileSpec->folder[0]) - 'a';
  return 1;
}

// Compares the path as written, not the resolved one, so separators and the trailing one must
// agree; only letter case is ignored.
MenuNode* MenuNode::FindFolderNode(const FileSpec* fileSpec) {
  if (IsFolderBuilt() && !CompareNoCase(folderPath, fileSpec->folder)) return this;
  for (MenuNode* c = firstChild; c; c = c->next)
    if (c->IsSubmenu())
      if (MenuNode* f = c->FindFolderNode(fileSpec)) return f;
  return nullptr;
}

MenuNode* MenuNode::FindItemByName(const FileSpec* fileSpec) {
  MenuNode* folder = FindFolderNode(fileSpec);
  if (!folder) return nullptr;
  for (MenuNode* c = folder->firstChild; c; c = c->next)
    if (!c->IsSubmenu() && (c->flags & kMenuNodeKeepBlanks) && !CompareNoCase(c->Text(), fileSpec->name)) return c;
  return nullptr;
}

// Appends without sorting and without looking for an existing item of that name. shownLength stays
// 0, so the extension is shown. Null means that the folder is not in this tree.
MenuNode* MenuNode::AddFileItem(const FileSpec* fileSpec) {
  MenuNode* folder = FindFolderNode(fileSpec);
  if (!folder) return nullptr;
  MenuNode* item = new MenuNode;
  item->Init(fileSpec->name, true);
  item->flags |= folder->flags & kMenuNodeInherited;
  folder->LinkAfter(folder->lastChild_, item);
  return item;
}
