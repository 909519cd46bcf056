// The view machinery every sequence editor shares: the window switches
// (Catch, Link, ContentLink, StepInsert, MidiOut, StepChange) with their
// buttons, the rules by which a window switches to another sequence after
// an update message or while it follows the song position, the audition of
// clicked and edited events, the event templates of the pencil tools, the
// deferred tempo-list refresh, the Edit commands common to the editors,
// the keyboard selection steps and a few helpers other windows call.
// Everything runs on the user-interface thread, on the current window
// unless a view is given.
#pragma once

#include <cstdint>

#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/UpdateMessages.h"

struct WindowRec;

// ---- The window the commands work on ----------------------------------------------------

// The current window's view when it is an editor's, else the front window's.
EditorView* CommandView();
WindowRec* WindowOfView(const EditorView* view);
bool IsEditorView(const EditorView* view);
// The shown sequence of a view (its folder for the arrange).
int32_t ViewSequence(const EditorView* view);

// Makes the view's sequence the song model's current sequence and the
// view the song's current editor window for the scope.
class ViewScope {
 public:
  explicit ViewScope(EditorView* view);
  ~ViewScope();
  ViewScope(const ViewScope&) = delete;
  ViewScope& operator=(const ViewScope&) = delete;

 private:
  struct Saved;
  Saved* saved_;
};

// ---- Switches ------------------------------------------------------------------------------

void ClearWindowFlag();
void SetWindowCatch(EditorView* view, bool on);
void SaveWindowCatch();
void RestoreWindowCatch();
void ClearCatchWhilePlaying(EditorView* view);
void UpdateWindowFlagOnPlay(EditorView* view);
void ClearCatchOnScroll(EditorView* view);

// The switch buttons: Catch (mask 0x01), Link (0x06), In (0x88), Out (0x10).
constexpr uint8_t kCatchMask = 0x01, kLinkMask = 0x06, kInMask = 0x88, kOutMask = 0x10;
constexpr int kSwitchButtonSize = 24;
constexpr int kSwitchButtonStep = 27;
enum SwitchButton { kNoSwitchButton = -1, kCatchButton, kLinkButton, kInButton, kOutButton };
// After the framework toggled the button's masked bits.
void CatchButtonClick(EditorView* view);
void LinkButtonClick(EditorView* view, bool doubleClick);
void InButtonClick(EditorView* view, bool doubleClick);
// The buttons at x, y: Catch there; unless the view is a signature list or
// a tempo window, Link 27 pixels below, In 54 below and Out 27 right of In.
void DrawWindowSwitchButtons(EditorView* view, int x, int y);
SwitchButton SwitchButtonAt(const EditorView* view, int x, int y, int px, int py);
// A click on a button (toggle by mask, then its click routine); 1 when one took it.
int ClickWindowSwitchButtons(EditorView* view, int x, int y, int px, int py, bool doubleClick);

// ---- Link --------------------------------------------------------------------------------

constexpr int32_t kNoSequenceChange = 0x8000;  // bit 15: no change
int32_t ResolveLinkedSequence(EditorView* view, const updates::UpdateMessage& message, int aliasOption);
int32_t LinkedSequenceOf(EditorView* view, const updates::UpdateMessage& message);
int32_t RecordingSequenceFor(EditorView* view);
// The switch-less form of the option that disables following into the next
// sequence, and the program-wide countdown of the search.
bool& FollowIntoNextDisabled();
struct FollowSearchState {
  int countdown = 0;
  int32_t sequence = -1;
};
FollowSearchState& FollowSearch();
int32_t FindSequenceAtSongPosition(EditorView* view, int restart, int kinds);
// The first LAUNCH event at or after a cell on track n (null at the end).
uint8_t* NextLaunchOfSeq(uint8_t* cell, int n);

// ---- Audition ----------------------------------------------------------------------------

struct AuditionState {
  int32_t routedSequence = -1;
  bool forceRouting = false;
  int32_t object = -1;  // the environment object the routing plays through
  uint8_t status = 0, pitch = 0, offVelocity = 0;
  bool sounding = false;
  int32_t offTime = 0;  // SysTicks; 0 none, -1 at the next call with no button down
  int routings = 0;     // routings prepared so far
};
AuditionState& Audition();
bool& AuditionHoldRequest();
bool& AuditionSuppressed();
void AuditionEvent(const uint8_t* event, int32_t sequence);
// The periodic step's part: the note-off when its time has come.
void AuditionPeriodic();
void RememberEventTemplate(const uint8_t* event);
uint8_t* EventTemplateFor(const uint8_t* event);
// The event the last field edit of an event list remembered (and its
// sequence), played by AuditionPendingEdit.
struct PendingEditAudition {
  uint8_t* event = nullptr;
  int32_t sequence = -1;
  bool dragging = false;
};
PendingEditAudition& PendingAudition();
void AuditionPendingEdit();

// ---- Deferred tempo refresh ----------------------------------------------------------------

int& TempoListPendingChange();
uint32_t& AudioResyncRequest();
void ScheduleDeferredUpdate();

// ---- Commands ------------------------------------------------------------------------------

// Menu and key handlers: 0x100 asks whether enabled; otherwise they run.
int EditUndo(int flags);
int EditCut(int flags);
int EditCopy(int flags);
int EditPaste(int flags);
int EditPasteAtOriginal(int flags);
int EditClear(int flags);
int QuantizeAgain(int flags);
int DeQuantize(int flags);
int SelectAllFollowingCommand(int flags);
int ScrollToSelectionCommand(int flags);

int MakeWindowUndo(EditorView* view, int32_t sequence);
int PasteIntoWindow(EditorView* view, bool atOriginal);
int ClearWindowSelection(int32_t sequence, uint16_t kind, int tempoFlag);
// Raised by the recording code around its own Clear of the record folder.
int& RecordingClearCounter();
int DeleteClickedEvent(uint8_t* event, int32_t sequence);
int& ProgramQuantizeValue();
int QuantizeWindowSeq(int op);
int SelectAllFollowing(EditorView* view);
int ScrollToSelection(EditorView* view);
int OpenTempoWindow(int n);
int SelectNeighbourEvent(EditorView* view, int op);

// ---- Helpers -------------------------------------------------------------------------------

uint8_t* FindChannelSource(uint8_t* multiObject, int flags);
int MixerViewOption(EditorView* view, int bit, int flags);
int MixerLegendToggle(EditorView* view);
// Nothing for src == dst; "An Object cannot be put into itself" when dst
// lies inside src; else src's events move into dst. 0 when nothing moved.
int MergeSeqInto(int32_t src, int32_t dst);
void AlertObjectIntoItself();

// What a view's scroll functions (the arrange's, the matrix's) do for the
// shared commands; set by each editor.
struct EditorHooks {
  void (*scrollToEvent)(EditorView* view, const uint8_t* event) = nullptr;
  void (*catchUp)(EditorView* view) = nullptr;
};
EditorHooks& HooksOfKind(uint16_t kind);
