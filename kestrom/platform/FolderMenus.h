// Popup menus built from small trees of entries: filled by hand (items put
// into submenus named by a backslash path) or from a folder on disk, where
// sub-folders become submenus and files become items. A tree is shown as a
// popup menu at a point with the current choice checked on top and reports
// the node chosen.
#pragma once

#include <cstdint>
#include <string>

#include "host/base/Types.h"
#include "host/kernel/Files.h"
#include "kestrom/platform/Files.h"

// Node flags.
constexpr uint16_t kMenuNodeHeapLabel = 0x1;
constexpr uint16_t kMenuNodeChecked = 0x2;  // a folder-built submenu: built from a folder
constexpr uint16_t kMenuNodeGreyed = 0x4;
constexpr uint16_t kMenuNodeDefault = 0x8;  // also: a submenu on the path to the current node
constexpr uint16_t kMenuNodeLeftOut = 0x40;
constexpr uint16_t kMenuNodeUnsorted = 0x80;
constexpr uint16_t kMenuNodeKeepBlanks = 0x100;
constexpr uint16_t kMenuNodeSeparator = 0x400;
constexpr uint16_t kMenuNodeSubmenu = 0x800;
constexpr uint16_t kMenuNodeInherited = 0x4000;
constexpr uint16_t kMenuNodeInCallback = 0x8000;

constexpr UINT kMenuNodeFirstId = 4500;
constexpr int kMenuNodeInlineLabel = 32;
constexpr int kMenuNodeFolderPath = 256;
constexpr int kMenuNodeMaxFolderDepth = 5;
constexpr int32_t kMenuNodeAtEnd = 0x7FFFFFFF;

struct MenuNode;

// Called with the root and the chosen node instead of returning the choice.
typedef void (*MenuSelectCallback)(MenuNode* root, MenuNode* chosen);
// Offered every item before it goes into a popup: 0 leaves it out.
typedef int32_t (*MenuItemFilter)(MenuNode* item, void* data);
// Offered every file of a folder being read (name and the folder's path):
// 0 skips it, anything else becomes the item's value.
typedef int32_t (*MenuFileFilter)(const char* name, const char* folderPath, void* data);

struct MenuNode {
  // every node
  MenuNode* next = nullptr;
  int32_t value = 0;
  char inlineLabel[kMenuNodeInlineLabel] = {};
  char* heapLabel = nullptr;
  uint16_t flags = 0;
  int16_t shownLength = 0;  // where the shown label ends (the extension's dot); 0 = all of it
  MenuNode* chain = nullptr;
  // a submenu
  MenuNode* firstChild = nullptr;
  UINT firstId = 0;
  HMENU menu = nullptr;
  MenuSelectCallback select = nullptr;
  MenuNode* current = nullptr;
  MenuNode* topCopy = nullptr;
  // a folder-built submenu
  MenuNode* parentFolder = nullptr;
  char folderPath[kMenuNodeFolderPath] = {};

  MenuNode() = default;
  MenuNode(const MenuNode&) = delete;
  MenuNode& operator=(const MenuNode&) = delete;
  ~MenuNode() { FreeLabel(); }

  // An empty label or "-" makes a separator; without keepBlanks leading
  // blanks are dropped.
  void Init(const char* label, bool keepBlanks);
  void InitFolder(const char* label, bool keepBlanks);
  void SetLabel(const char* label);
  const char* Text() const { return heapLabel ? heapLabel : inlineLabel; }
  void FreeLabel();
  bool IsSubmenu() const { return (flags & kMenuNodeSubmenu) != 0; }
  bool IsSeparator() const { return (flags & kMenuNodeSeparator) != 0; }
  bool IsFolderBuilt() const { return IsSubmenu() && (flags & kMenuNodeChecked) && folderPath[0]; }

  // Into the submenu named by path (null or "" = this one), created as needed.
  void InsertSorted(MenuNode* node, const char* path);
  void InsertAt(MenuNode* node, int32_t index, const char* path);
  MenuNode* FindOrCreateSubmenu(const char* path, bool sorted);
  // Takes node out of this tree; with deleteNode it is deleted as well.
  bool RemoveNode(MenuNode* node, bool deleteNode);
  void CollapseSingleSubmenus();
  // Deletes a tree, children first; a tree being tracked waits until the next
  // TrackPopup or Delete.
  static void Delete(MenuNode* node);

  MenuNode* FindParentOf(const MenuNode* node);
  bool MarkPathTo(const MenuNode* node);
  // Chains every item (submenus excepted) in menu order; FirstItem starts the chain.
  void CollectItems();
  MenuNode* FirstItem() const { return chain; }
  // The node that got command id `id` in the last popup built from this tree.
  MenuNode* ItemByIndex(UINT id, UINT* counter);

  // Shows the tree at (x, y) in the port window's coordinates. Null when
  // nothing was chosen, the current node was chosen or the callback took it.
  MenuNode* TrackPopup(int x, int y, MenuSelectCallback callback, MenuNode* currentNode, MenuItemFilter filter,
                       void* filterData);

  // Makes this node a folder-built submenu of the folder named by fileSpec
  // (its folder plus its name when it has one). patterns: "*.WAV;*.AIF"; null
  // takes every file.
  MenuNode* BuildFromFolder(const FileSpec* fileSpec, const char* label, const char* patterns, int32_t passA,
                            int32_t passB, MenuFileFilter filter, void* filterData, MenuNode* parent);
  int32_t GetFileSpec(FileSpec* fileSpec, const MenuNode* node);
  MenuNode* FindFolderNode(const FileSpec* fileSpec);
  MenuNode* FindItemByName(const FileSpec* fileSpec);
  MenuNode* AddFileItem(const FileSpec* fileSpec);

 private:
  MenuNode* lastChild_ = nullptr;  // the end of the children, for appending
  bool mayHoldSubmenus_ = false;   // false: no child is a submenu (the loop guard skips the children)
  std::string realFolder_;         // the folder with links resolved, for the loop guard
  void LinkAfter(MenuNode* previous, MenuNode* node);
  void LinkSorted(MenuNode* node);
  void Unlink(MenuNode* node);
  void BuildPopup(HMENU menu, UINT* id, MenuItemFilter filter, void* filterData, bool* any);
  void SetCurrentNode(MenuNode* node);
  void RemoveTopCopy();
  bool FolderInTree(const std::string& real, const MenuNode* except) const;
};

// The position of the name's last dot when its extension matches one of the
// ';'-separated patterns, 0 for a name without dot when ".*" is among them,
// else -1.
int MatchExtension(const char* name, const char* patterns);
