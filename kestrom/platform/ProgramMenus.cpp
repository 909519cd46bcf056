/*
 * Builds the program's menu bars as trees of MenuObjects and finds the bar that belongs to a
 * window. The first lookup builds the global bar and the editors' bars together; later ones return
 * the same objects, which live until the program ends. An item's text carries label, key and help,
 * and its handler is called both to run the command and to answer whether it is enabled or
 * checked. The handlers at the end follow that protocol: a query returns its answer and changes
 * nothing. Those for selections work on the front window's sequence, made current just for the
 * call.
 */
#include "kestrom/platform/ProgramMenus.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <string>

#include "kestrom/editors/ArrangeFunctions.h"
#include "kestrom/editors/CopyEvents.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/editors/EventListView.h"
#include "kestrom/editors/ExternalSampleEditor.h"
#include "kestrom/editors/HyperWindow.h"
#include "kestrom/editors/Markers.h"
#include "kestrom/editors/MatrixWindow.h"
#include "kestrom/editors/MidiMixer.h"
#include "kestrom/editors/OnScreenKeyboard.h"
#include "kestrom/editors/PositionWindow.h"
#include "kestrom/editors/RepeatObjects.h"
#include "kestrom/editors/SyncWindow.h"
#include "kestrom/editors/TimeMachine.h"
#include "kestrom/audio/Bounce.h"
#include "kestrom/audio/RecordPathWindow.h"
#include "kestrom/editors/TransportWindow.h"
#include "kestrom/editors/ViewCommands.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/MenuBar.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/platform/Printing.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/score/ScoreTextStyle.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/SettingsWindows.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/WindowState.h"

namespace {

// Objects keep their addresses: the lists point at them and the bar's ids
// map to them.
std::deque<MenuObject> gObjects;
// Items hold plain pointers into this deque. Appending to a deque leaves the earlier elements in
// place, where a vector could move them and leave the pointers dangling.
std::deque<MenuKeyCommand> gKeys;

// One value serves as the number of the Open Score item, as the case in ProgramWindowMenus and as
// the test in TextFontCommand, so all three change together.
constexpr int kScoreClass = 8;

// Part of an item text between the first and second "|" (the key), or
// after the second (the help).
std::string TextPart(const std::string& text, int part) {
  size_t start = 0;
  for (int p = 0; p < part; ++p) {
    start = text.find('|', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  // The help part runs to the end of the text, so a further bar would stay in it; the label and
  // the key stop at the next bar.
  const size_t end = part < 2 ? text.find('|', start) : std::string::npos;
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Nothing is ever removed from gObjects, so the returned pointer stays valid and nobody has to
// free it.
MenuObject* NewObject(int16_t type, const std::string& text) {
  MenuObject& o = gObjects.emplace_back();
  o.type = type;
  o.text = text;
  return &o;
}

// An item; its key part becomes its key command. Every item with a handler
// asks it whether it can run; `checks` items also whether they are checked.
MenuObject* Item(const std::string& text, MenuItemHandler handler, int number = 0, bool checks = false) {
  MenuObject* o = NewObject(kMenuItemObject, text);
  o->handler = handler;
  // Only the low seven bits are kept: 127 is the highest number an item can carry, and 128 would
  // arrive as 0.
  o->number = static_cast<uint8_t>(number & 0x7F);
  // An item without a handler gets no ask flags, as there is nothing to ask; separators are made
  // without any too.
  if (handler) o->flags = static_cast<uint16_t>(kAskEnabled | (checks ? kAskChecked : 0));
  MenuKeyCommand key;
  // An empty or unreadable key part makes the parser return false. The item then has no key and
  // gKeys does not grow.
  if (ParseMenuKeyText(TextPart(text, 1).c_str(), &key)) o->key = &gKeys.emplace_back(key);
  return o;
}

MenuObject* Separator() { return NewObject(kMenuItemObject, "-"); }

// The entries are finished objects, so a nested Title is built before the one that holds it. A
// submenu is an ordinary entry of its parent's list, and kSubmenuTitle marks it. The list may
// start empty and be filled later, as TransportTitle and the channel menu do.
MenuObject* Title(const char* text, std::initializer_list<MenuObject*> items, bool submenu = false) {
  MenuObject* t = NewObject(kMenuTitleObject, text);
  if (submenu) t->flags = kSubmenuTitle;
  t->list.assign(items.begin(), items.end());
  return t;
}

// The titles keep the order in which they are given. The bar only points at them, so a title can
// also be reached on its own, as the transport title is.
MenuObject* Bar(std::initializer_list<MenuObject*> titles) {
  MenuObject* b = NewObject(kMenuBarObject, "");
  b->list.assign(titles.begin(), titles.end());
  return b;
}

// Null until the build has reached the global bar; MakeMenus takes it as the sign that the menus
// exist.
MenuObject* gGlobal = nullptr;
MenuObject* gTransport = nullptr;
MenuObject* gArrange = nullptr;
MenuObject* gScore = nullptr;
MenuObject* gAudioWindow = nullptr;
MenuObject* gEventList = nullptr;
MenuObject* gTempoList = nullptr;
MenuObject* gMatrix = nullptr;
MenuObject* gHyper = nullptr;
MenuObject* gTempoGraphic = nullptr;
MenuObject* gSampleEditor = nullptr;

// Without a hook the answer is 0 to everything, which a query for the enabled state reads as
// disabled. The number goes on unchanged, query flags included, so the hook has to follow the same
// protocol as the handlers in this file.
int32_t SampleEditorItem(int number) { return gSampleEditorMenuCommand ? gSampleEditorMenuCommand(number) : 0; }
int32_t VideoPlayerItem(int number) { return gVideoPlayerCommand ? gVideoPlayerCommand(number) : 0; }

// The transport table's items, their marker bytes dropped, in its order.
MenuObject* TransportTitle() {
  // The title starts empty because the number of table entries is known only at run time.
  MenuObject* t = Title("&Transport", {});
  int count = 0;
  const TransportMenuItem* items = TransportMenu(&count);
  for (int i = 0; i < count; ++i) {
    const char* text = items[i].text;
    // The cast matters: where plain char is signed, this byte is negative and would never equal
    // 0xB7.
    if (static_cast<unsigned char>(*text) == 0xB7) ++text;
    // An "@" and the lowercase letters right behind it are a marker, not label: "@abPlay" becomes
    // "Play". A label after such a marker therefore cannot begin with a lowercase letter, or it
    // would lose its start.
    if (*text == '@')
      for (++text; std::islower(static_cast<unsigned char>(*text));) ++text;
    // The low seven bits of the table's flags become the item's number, and the kCommandState bit
    // decides whether the handler is also asked for a check mark. The added space lines the labels
    // up with the other menus.
    t->list.push_back(
        Item(std::string(" ") + text, items[i].handler, items[i].flags & 0x7F, (items[i].flags & kCommandState) != 0));
  }
  // These last two entries do not come from the table, so a change to the table leaves them at the
  // end.
  t->list.push_back(Separator());
  t->list.push_back(Item(" Set Loc&ator...||Sets the left and right locators", SetLocatorCommand));
  return t;
}

}  // namespace

// Read anew at each call, so it can be set before or after the menus are built, and the items
// follow at once.
int32_t (*gSampleEditorMenuCommand)(int number) = nullptr;
int32_t (*gVideoPlayerCommand)(int number) = nullptr;

// The separator is added only when there are lines, so an empty list leaves the menu as it was.
// Each call appends again without clearing, so a second call on the same menu would double the
// lines. The line's index becomes the item's number and must stay within 127. A bar in a line's
// text would end the label there and turn the rest into its key part.
void AppendHelpItems(MenuObject* help) {
  const std::vector<HelpMenuLine> lines = DrawHelpList();
  if (!lines.empty()) help->list.push_back(Separator());
  for (const HelpMenuLine& line : lines)
    help->list.push_back(Item(" " + line.text + "||Shows the help file", HelpMenuCommand, line.index));
}

namespace {

void MakeGlobalMenus() {
  // Runs once, together with the build, ahead of any menu object.
  InstallScoreTextStyle();
  MenuObject* file = Title("&File", {
      Item(" &New|^N|Creates a new song", CmdNew),
      Item(" &Open...|^O|Opens a song", CmdOpen),
      Item(" &Close||Closes the song or its front window", CloseFrontDocumentWindow),
      Item(" &Save|^S|Saves the song", SaveCommand),
      Item(" Save &As...||Saves the song under a new name", SaveAsCommand),
      Item(" &Revert to Saved||Reads the song again from its file", RevertCommand),
      Separator(),
      Item(" Page Set&up...||Sets up the printed pages", PageSetupCommand),
      Item(" &Print...|^P|Prints the score", PrintCommand),
      Separator(),
      Item(" &Quit|^Q|Ends the program", QuitApplication),
  });
  // This Edit menu uses the handlers defined at the end of this file, while the editors' bars have
  // a fuller one with commands for cutting and pasting.
  MenuObject* edit = Title(" &Edit ", {
      Item(" Undo|^Z|Undoes the last action", UndoCommand),
      Separator(),
      Item(" Select &All|^A|Selects all Objects or text", SelectAllCommand),
      Item(" Toggle Selection", ToggleSelectionCommand),
      Item(" Select Inside Locators", SelectInsideLocatorsCommand),
  });
  // The two sample rates share a handler and differ in number, 1 or 2. Their last argument has the
  // handler asked for the check mark, so the mark follows the handler's answer and is not stored
  // here.
  MenuObject* audio = Title(" Audio ", {
      Item(" Time &Machine...||Tempo, length and transposition of audio", TimeMachineCommand),
      Item(" Set Audio Record Path ... ||Where recordings go and how their files are named",
           RecordPathWindowCommand),
      Item(" Bounce...||Records what the first output pair plays into a file", BounceCommand),
      Title(" Sample Rate", {
          Item(" 44100", AudioSampleRateCommand, 1, true),
          Item(" 48000", AudioSampleRateCommand, 2, true),
      }, true),
  });
  // The marker items share one handler, and the number alone picks the action. Numbers 3 and 4
  // appear again in the Windows menu, so a renumbering has to cover both places. The doubled "&&"
  // in the tempo item shows as one ampersand; a single one would underline the character after it.
  MenuObject* options = Title(" &Options ", {
      Item(" &Key Commands...||Assigns keys to the commands", KeyCommandsWindowCommand),
      Item(" &Preferences...||The program's settings", PreferencesCommand),
      Item(" &Song Settings...||The settings of the song", SongSettingsCommand),
      Item(" MIDI C&lick...||The metronome click", ClickWindowCommand),
      Item(" C&olor...||Colours the selected sequences, or the song", ColorWindowCommand),
      Item(" Sync&hronisation...||The song's synchronisation and the MIDI interface", OpenSyncWindow),
      Item(" &Video Player Settings...||The movie's SMPTE start, its sound and its size", VideoPlayerItem, 3),
      Title("Tempo", {
          Item(" Adjust Tempo using object length && Locators||The tempo that fits the object into the locators",
               TempoFromObjectCommand),
          Item(" Tempo List Editor...||The song's tempo list and sync reference", OpenTempoWindow, 0),
      }, true),
      Title("Marker", {
          Item(" Create Marker||A marker at the song position", MarkerMenuCommand, 0),
          Item(" Delete Marker||Deletes the marker at the song position", MarkerMenuCommand, 2),
          Item(" Rename Marker||Renames the marker at the song position", MarkerMenuCommand, 15),
          Item(" Goto Marker...||Goes to a marker by its number", MarkerMenuCommand, 8),
          Item(" Locators by Marker||The locators around the marker at the song position", MarkerMenuCommand, 16),
          Item(" Locators to Next Marker||The locators around the marker after the locators'", MarkerMenuCommand, 13),
          Item(" Locators to Previous Marker||The locators around the marker before the locators'", MarkerMenuCommand,
               14),
          Item(" Markers from Objects||A marker at each selected object, named after it", MarkerMenuCommand, 11),
          Item(" Open Marker List||The song's markers", MarkerMenuCommand, 3),
          Item(" Open Marker Text||The text of the marker at the song position", MarkerMenuCommand, 4),
      }, true),
      Separator(),
      Item(" &Export Key Commands||Writes the key commands to a file", ExportKeyCommandsCommand),
      Item(" &Import Key Commands...||Reads key commands from a file", ImportKeyCommandsCommand),
  });
  // Kept in a variable of its own, since TransportMenuTitle hands out the same object that stands
  // on the global bar.
  gTransport = TransportTitle();
  // The number given to OpenEditorCommand selects the editor: the event list has 1 here and is
  // also case 1 in ProgramWindowMenus. The tempo list, marker list and marker text items repeat
  // those of the Options menu with the same handlers and numbers.
  MenuObject* windows = Title("&Windows  XXX", {
      Item(" &Cascade||Arranges the windows one behind the other", CascadeCommand),
      Item(" &Tile||Arranges the windows side by side", TileCommand),
      Item(" &Next Window||Activates the next window", NextWindowCommand),
      Item(" &Zoom||Enlarges the front window", ZoomCommand),
      Separator(),
      Item(" Open &Arrange|^1|Opens the arrange window of the song", OpenEditorCommand, kArrangeClass),
      Item(" Open Event &List|^2|Opens the event list of the selected sequence", OpenEditorCommand, 1),
      Item(" Open Matri&x|^3|Opens the matrix editor of the selected sequence", OpenEditorCommand, 2),
      Item(" Open &Score|^4|Opens the score of the selected sequence", OpenEditorCommand, kScoreClass),
      Item(" Open Hyper &Edit|^5|Opens the hyper editor of the selected sequence", OpenEditorCommand, 3),
      Item(" Open A&udio Window|^6|Opens the audio window of the song", OpenAudioWindowCommand),
      Item(" Open &Video...||Shows a movie in step with the song", VideoPlayerItem, 1),
      Separator(),
      Item(" MIDI &Mixer||The channel strips of the song's instruments", MixerWindowCommand),
      Item(" T&ransport||The transport window", TransportWindowCommand),
      Item(" Key&board||The on-screen keyboard plays the current instrument", KeyboardWindowCommand),
      Item(" Cop&y Events...||Copies or moves the events of the cycle range", CopyEventsWindowCommand),
      Separator(),
      Item(" Open Tem&po List||The song's tempo list and sync reference", OpenTempoWindow, 0),
      Item(" Open Mar&ker List||The song's markers", MarkerMenuCommand, 3),
      Item(" Open Marker Text||The text of the marker at the song position", MarkerMenuCommand, 4),
  });
  // The "^0" stands in the label, ahead of any bar, so it is not parsed as a key; the key part of
  // this item is empty.
  MenuObject* help = Title("&Help", {
      Item(" &About ^0...||The program's version", AboutCommand),
  });
  AppendHelpItems(help);
  gGlobal = Bar({file, edit, audio, options, gTransport, windows, help});

  // The editors' common Edit menu, with the selection in a submenu.
  auto editorEdit = [] {
    // Each call builds a new title with new items and keys, so no two editor bars share an Edit
    // object and a change to one leaves the others alone. The audio window and the sample editor
    // do not use it; they have Edit menus with their own handlers.
    return Title(" &Edit ", {
        Item(" Undo|^Z|Undoes the last action", EditUndo),
        Separator(),
        Item(" Cu&t|^X|Cuts the selection to the clipboard", EditCut),
        Item(" &Copy|^C|Copies the selection to the clipboard", EditCopy),
        Item(" &Paste|^V|Pastes the clipboard at the song position", EditPaste),
        Item(" Paste at original Position||Pastes the clipboard where it was copied", EditPasteAtOriginal),
        Item(" Clear|DEL|Deletes the selection", EditClear),
        Separator(),
        Title("Select", {
            Item(" Select &All|^A|Selects all Objects or text", SelectAllCommand),
            Item(" Select All Following||Selects from the selection or the song position on", SelectAllFollowingCommand),
            Item(" Select Inside Locators", SelectInsideLocatorsCommand),
            Item(" Toggle Selection", ToggleSelectionCommand),
        }, true),
        Item(" Scroll To Selection||Brings the selection into view", ScrollToSelectionCommand),
        Separator(),
        Item(" Quantize again||Quantizes with the current value", QuantizeAgain),
        Item(" De-Quantize||Plays the events at their recorded places", DeQuantize),
    });
  };
  // Number 16 stands for any channel, and 0 to 15 for the channels shown as 1 to 16: the item "10"
  // carries 9. The submenu is completed before the arrange bar below takes it in.
  MenuObject* channels = Title(" Channel", {Item(" Any", HyperDrawChannelCommand, 16)}, true);
  for (int c = 0; c < 16; ++c)
    channels->list.push_back(Item(" " + std::to_string(c + 1), HyperDrawChannelCommand, c));
  // The items for sorting files, showing file infos and showing lengths ask for a check mark, as
  // they show a lasting choice. Those that sort regions or show and hide them do not, and so act
  // as plain commands. In the Edit menu one handler selects all, used or unused files by the
  // numbers 0, 1 and 2. Clear has the key BS here, where the editors' common menu has DEL.
  gAudioWindow = Bar({
      Title(" &Audio File ", {
          Item(" Add &Audio File...||Adds audio files to the song", AudioAddFileCommand),
          Item(" Add &Region||A new region of the selected file", AudioAddRegionCommand),
          Item(" Set Audio Record Path ... ||Where recordings go and how their files are named", AudioRecordPathCommand),
          Item(" &Delete File(s)||Deletes the selected files from the song and the disk", AudioDeleteFilesCommand),
          Item(" Copy/Convert File(s)||Copies the selected files to a folder, in another format when asked", AudioCopyFilesCommand),
          Item(" Move File(s)||Moves the selected files to a folder", AudioMoveFilesCommand),
          Separator(),
          Item(" Update File Information||Reads the files' headers and lengths again", AudioUpdateFileInfoCommand),
          Item(" &Refresh Overview(s)||Builds the overviews of the selected files again", AudioRefreshOverviewsCommand),
          Separator(),
          Item(" Trelvo...||Opens the selected file in the external sample editor", OpenInExternalEditor),
      }),
      Title(" &Edit ", {
          Item(" Undo|^Z|Undoes the last action", AudioUndoCommand),
          Item(" Cut|^X|Cuts the selection and moves it on the Clipboard", AudioCutCommand),
          Item(" Copy|^C|Copies the selection to the Clipboard", AudioCopyCommand),
          Item(" Paste|^V|Inserts the Clipboard contents at the insertion point", AudioPasteCommand),
          Item(" Clear|BS|Deletes the selection", AudioClearCommand),
          Separator(),
          Item(" Select &All|^A|Selects all Objects or text", AudioSelectCommand, 0),
          Item(" Select &Used", AudioSelectCommand, 1),
          Item(" Select U&nused", AudioSelectCommand, 2),
          Separator(),
          Item(" Info||Counts the song's audio files and regions", AudioInfoCommand),
      }),
      Title(" &View ", {
          Title(" Files sorted by", {
              Item(" None", AudioSortFilesCommand, 0, true),
              Item(" Name", AudioSortFilesCommand, 1, true),
              Item(" Size", AudioSortFilesCommand, 2, true),
              Item(" Drive", AudioSortFilesCommand, 3, true),
          }, true),
          Item(" Show File Infos", AudioShowInfosCommand, 0, true),
          Item(" &Show All Regions", AudioShowRegionsCommand, 1),
          Item(" &Hide All Regions", AudioShowRegionsCommand, 0),
          Title(" Sort Regions by", {
              Item(" Start", AudioSortRegionsCommand, 0),
              Item(" Length", AudioSortRegionsCommand, 1),
              Item(" Name", AudioSortRegionsCommand, 2),
          }, true),
          Title(" Show Length as", {
              Item(" None", AudioShowLengthCommand, 0, true),
              Item("   Min:Sec:Ms", AudioShowLengthCommand, 1, true),
              Item("   Samples", AudioShowLengthCommand, 2, true),
              Item("   SMPTE Time", AudioShowLengthCommand, 3, true),
              Item("   Bars/Beats...", AudioShowLengthCommand, 4, true),
          }, true),
          Item(" Ob&ject Colors...||The colours of the selected regions", ColorWindowCommand),
      }),
  });
  // The track items pass the track kind as the item number, so those constants must fit into seven
  // bits. RemoveOverlapsCommand serves two items: with 0 it ends objects at the next one, with 2
  // it lengthens them up to it. In Hyper Draw, 0 switches the display off, and 7 and 10 are the
  // MIDI controller numbers of volume and pan.
  gArrange = Bar({
      editorEdit(),
      Title(" F&unctions ", {
          Title(" Track ", {
              Item(" &Create MIDI Track||A new MIDI track after the record track", CreateTrackCommand, kMidiTrack),
              Item(" Create Audio Track||A new audio track", CreateTrackCommand, kAudioTrack),
              Item("Create Audio Instrument Track||A new audio instrument track", CreateTrackCommand,
                   kAudioInstrumentTrack),
              Item("Create Audio Effect Track||A new audio effect track", CreateTrackCommand, kAudioEffectTrack),
              Item("Create Audio Output Track||A new audio output track", CreateTrackCommand, kAudioOutputTrack),
              Item(" &Delete Track||Deletes the record track", DeleteTrackCommand),
          }, true),
          Title("Object", {
              Item(" Repeat Objects...||Repeats the selected objects", RepeatObjectsCommand),
              Item(" Move Selected Objects to current track||Puts the selected objects on the record track",
                   MoveToTrackCommand),
              Item(" Set &Locators by Objects||The locators around the selected objects", LocatorsByObjectsCommand),
              Item(" Set &Optimal Object Sizes||Fits the selected objects to their content", OptimalSizesCommand),
              Item(" &Snap Objects||Moves the selected objects to the start of their bars", SnapObjectsCommand),
              Item(" &Remove Overlaps||Ends each selected object where the next one starts", RemoveOverlapsCommand, 0),
              Item(" Tie Objects by Length Change||Lengthens each selected object to the next one",
                   RemoveOverlapsCommand, 2),
              Item(" Tie Sequences within Locators||Ties the sequences inside the locators", TieInLocatorsCommand),
          }, true),
          Title("Sequence Parameter", {
              Item(" &Normalize Sequence Parameters||Writes the playback parameters into the events",
                   NormalizeCommand),
              Item(" Fix &Quantize||Makes the quantization permanent", FixQuantizeCommand),
              Item("Turn Loops to R&eal Copies||Replaces the loops by copies", LoopsToCopiesCommand),
          }, true),
          Title(" Demix", {
              Item(" Demi&x by Event Channel||One sequence per MIDI channel", DemixCommand),
          }, true),
          Item(" Regions to original Record Position||Moves the selected regions to where they were recorded",
               RegionsToRecordCommand),
          Item(" Make Regions &Unique||Gives each selected region that an object before it also plays a copy of its own",
               UniqueRegionsCommand),
          Item("Digital Mixdown||Merges the selected objects", DigitalMixdownCommand),
      }),
      Title(" &View ", {
          Title("Hyper Draw", {
              Item(" off", HyperDrawCommand, 0),
              Item(" Volume", HyperDrawCommand, 7),
              Item(" Pan", HyperDrawCommand, 10),
              channels,
          }, true),
          Item("  Parameters||Shows or hides the parameter column", ParametersCommand, 0, true),
          Item("  Grid||Bar lines behind the objects", GridCommand, 0, true),
          Item("  White Background||The rows on white", WhiteBackgroundCommand, 0, true),
          Item(" Ob&ject Colors...||The colours of the windows", ColorWindowCommand),
      }),
  });
  // The event list's and the tempo list's own menus.
  gEventList = Bar({
      editorEdit(),
      Title(" F&unctions ", {
          Item(" Quantize again||Quantizes with the current value", QuantizeAgain),
          Item(" De-Quantize||Plays the events at their recorded places", DeQuantize),
      }),
      Title(" &View ", {
          Item("  Length as &absolute Position||End positions instead of lengths", ToggleAbsoluteLength, 0, true),
          Item("  Parameters||Shows or hides the parameter box", ToggleListParameters, 0, true),
          Item("  SysEx in He&x Format||SysEx data in hexadecimal", ToggleSysExHex, 0, true),
          Item(" Scroll To Selection||Brings the selection into view", ScrollToSelectionCommand),
      }),
  });
  // The sample editor's menus: its commands run in the sample editor.
  gSampleEditor = Bar({
      Title(" &Audio File ", {
          Item(" Update File Information", SampleEditorItem, 22),
          Item(" &Refresh Overview(s)", SampleEditorItem, 20),
      }),
      Title(" &Edit ", {
          Item(" &Undo|^Z|Undoes the last sample edit", SampleEditorItem, 1),
          Item(" Cut|^X|Cuts the selection and moves it on the Clipboard", SampleEditorItem, 2),
          Item(" Copy|^C|Copies the selection to the Clipboard", SampleEditorItem, 3),
          Item(" Paste|^V|Inserts the Clipboard contents at the insertion point", SampleEditorItem, 4),
          Item(" Clear|BS|Deletes the selection", SampleEditorItem, 5),
          Item(" Select &All|^A|Selects all Objects or text", SampleEditorItem, 6),
      }),
      Title(" F&unctions ", {
          Item(" Normalize", SampleEditorItem, 10),
          Item(" Change Gain...", SampleEditorItem, 11),
          Item(" Fade In", SampleEditorItem, 12),
          Item(" Fade Out", SampleEditorItem, 13),
          Item(" Silence", SampleEditorItem, 14),
          Item(" Invert", SampleEditorItem, 15),
          Item(" Reverse", SampleEditorItem, 16),
          Item(" Trim", SampleEditorItem, 17),
          Item(" Remove DC Offset", SampleEditorItem, 18),
          Separator(),
          Item(" Sample Rate Convert...", SampleEditorItem, 19),
      }),
  });
  // OpenTempoWindow opens the list with 0 and the graphic with 1; this bar, which belongs to the
  // list, offers only the graphic.
  gTempoList = Bar({
      editorEdit(),
      Title(" &Options ", {
          Item(" Tempo Graphic Editor...||The song's tempo as a graphic", OpenTempoWindow, 1),
      }),
  });
  // "Set Locators by Objects" has the same label as in the arrange window but a handler of its
  // own, which works on the selected notes. The parameter and background items likewise have
  // handlers separate from the arrange window's, so a change to one window's display command does
  // not reach the other.
  gMatrix = Bar({
      editorEdit(),
      Title(" F&unctions ", {
          Item(" Set &Locators by Objects|sB|The locators around the selected notes", MatrixLocatorsCommand),
          Item(" Quantize again||Quantizes with the current value", QuantizeAgain),
          Item(" De-Quantize||Plays the events at their recorded places", DeQuantize),
      }),
      Title(" &View ", {
          Item("  Parameters||Shows or hides the parameter column", MatrixParametersCommand, 0, true),
          Item("  White Background||The rows on white", MatrixWhiteBackgroundCommand, 0, true),
          Item(" Scroll To Selection||Brings the selection into view", ScrollToSelectionCommand),
      }),
  });
  // Edit is the second title here, behind Drum, while it comes first in the other bars that use
  // the common Edit menu. Code that looks for a menu by its position must allow for that.
  gHyper = Bar({
      Title(" &Drum ", {
          Item(" Create Event Definition||A new definition after the selected one", CreateDefinitionCommand),
          Item(" Delete Event Definition||Deletes the selected definitions", DeleteDefinitionCommand),
          Item(" Copy Event Definition||Copies the set with its selected definitions", CopyDefinitionCommand),
          Item(" Paste Event Definition||Appends the copied selected definitions", PasteDefinitionCommand),
          Item(" Select All Event Definitions||Selects every definition of the set", SelectAllDefinitionsCommand),
      }),
      editorEdit(),
      Title(" F&unctions ", {
          Item(" Quantize again||Quantizes with the current value", QuantizeAgain),
          Item(" De-Quantize||Plays the events at their recorded places", DeQuantize),
      }),
      Title(" &View ", {
          Item(" Scroll To Selection||Brings the selection into view", ScrollToSelectionCommand),
      }),
  });
  // Unlike the list's bar, this one offers both tempo windows, its own included.
  gTempoGraphic = Bar({
      editorEdit(),
      Title(" &Options ", {
          Item(" Tempo List Editor...||The song's tempo list and sync reference", OpenTempoWindow, 0),
          Item(" Tempo Graphic Editor...||The song's tempo as a graphic", OpenTempoWindow, 1),
      }),
  });
  // TextFontCommand tests again that a score is in front, so being on this bar is not what enables
  // the item.
  gScore = Bar({
      editorEdit(),
      Title(" &Options ", {
          Item(" Text &Font...||The font of the score's texts", TextFontCommand),
      }),
  });
}

void MakeMenus() {
  // gGlobal is set partway through the build. Whatever MakeGlobalMenus calls before that point,
  // such as the transport table or the help list, must not ask for a menu, or the build would
  // start a second time. There is no lock either, so first use belongs to one thread.
  if (!gGlobal) MakeGlobalMenus();
}

// The sequence of the front editor window (-1: none).
int32_t FrontSequence() {
  // The song is tested first, so without one the front view is not looked at and the answer is -1.
  return CurrentSong() ? GetWindowSeqNumber(FrontView()) : -1;
}

// Runs a selection operation on the front window's sequence, which is made
// the current sequence for the call.
template <typename F>
int32_t OnFrontSequence(int flags, F operation) {
  // Both queries are answered before the current sequence is touched, so drawing a menu cannot
  // disturb it. If both query flags are set, the enabled state is the one answered.
  const int32_t sequence = FrontSequence();
  if (flags & kAskEnabled) return sequence >= 0 ? 1 : 0;
  if (flags & kAskChecked) return 0;
  if (sequence < 0) return 0;
  CurrentSequenceState& current = CurrentSequence();
  // A full copy, because `current` refers to the shared state itself. With sequence 3 current and
  // 7 in the front window, the operation sees 7 and everyone afterwards sees 3 again. The restore
  // covers the whole state, so other changes the operation makes to it are dropped too.
  const CurrentSequenceState saved = current;
  current.number = sequence;
  operation();
  current = saved;
  return 1;
}

}  // namespace

// The result is cleared first, so after a failure the caller holds an empty key and not an old
// one. `key` may be null when only the answer matters. A code with a bar is refused, as the bar
// would start the help part.
bool ParseMenuKeyText(const char* code, MenuKeyCommand* key) {
  if (key) *key = MenuKeyCommand{};
  if (!code || !*code || std::strchr(code, '|')) return false;
  char shown[64];
  MenuKey parsed;
  // The code is wrapped as the key part of a made-up item, "^N" as "x|^N", so the parser for item
  // texts reads it and both kinds of text follow the same rules. The label it writes into `shown`
  // is not used.
  MenuTextAndKey(("x|" + std::string(code)).c_str(), shown, sizeof shown, &parsed);
  // A virtual key of 0 means that no key was recognised, even if modifiers were.
  if (!parsed.vk) return false;
  if (key) *key = MenuKeyCommand{parsed.modifiers, parsed.vk};
  return true;
}

const char* MenuItemHelpText(const MenuObject* item) {
  if (!item) return nullptr;
  const size_t first = item->text.find('|');
  if (first == std::string::npos) return nullptr;
  const size_t second = item->text.find('|', first + 1);
  // A text that ends right at its second bar gives null rather than an empty string, so callers
  // have one case for "no help". In " &Close||Closes the song" the bars are at 7 and 8, and the
  // help starts at 9.
  if (second == std::string::npos || second + 1 >= item->text.size()) return nullptr;
  // The pointer leads into the item's own text: the caller must not free it, and it holds only
  // until that text is changed.
  return item->text.c_str() + second + 1;
}

MenuObject* ProgramGlobalMenus() {
  MakeMenus();
  return gGlobal;
}

// The text must match exactly, with its ampersand and spaces: " &Edit " is found, "&Edit" is not.
// Only the titles on the global bar are searched, not their submenus or the editors' bars; a null
// text finds nothing.
MenuObject* ProgramMenuTitle(const char* text) {
  MakeMenus();
  for (MenuObject* t : gGlobal->list)
    if (text && t->text == text) return t;
  return nullptr;
}

MenuObject* TransportMenuTitle() {
  MakeMenus();
  return gTransport;
}

// The number must come without the extra bits of a class word, as ProgramMenusOfWindow passes it.
// A class without a bar of its own gives null, so callers have to expect that.
MenuObject* ProgramWindowMenus(int classNumber) {
  MakeMenus();
  switch (classNumber) {
    case 1: return gEventList;
    case 11: return gTempoList;
    case kMatrixClass: return gMatrix;
    case kHyperClass: return gHyper;
    case kTempoGraphicClass: return gTempoGraphic;
    case kArrangeClass: return gArrange;
    case kScoreClass: return gScore;
    case 22: return gSampleEditor;
    case kAudioWindowClass: return gAudioWindow;
    default: return nullptr;
  }
}

MenuObject* ProgramMenusOfWindow(HWND window) {
  WindowRec* rec = WindowRecFromHwnd(window);
  if (!rec) return nullptr;
  // A window comes to the front before its view is attached: its class
  // number is known from the start.
  const WindowClassRec* view = WindowView(rec);
  // The view's class word wins once there is a view. The cast brings both sources to the same
  // 16-bit type before the mask leaves the class number alone.
  return ProgramWindowMenus((view ? view->classWord : static_cast<uint16_t>(rec->classNumber)) & kClassNumberMask);
}

int32_t UndoCommand(int flags) {
  if (flags & kAskChecked) return 0;
  // The same condition answers the query and guards the action, so a call that arrives without a
  // query first still does nothing when there is no song or no undo.
  const bool something = CurrentSong() && UndoState().type >= kUndoSeq;
  if (flags & kAskEnabled) return something ? 1 : 0;
  if (!something) return 0;
  PerformUndo();
  return 1;
}

// Enabled whenever the front window has a sequence, whether or not it holds anything to select;
// the two handlers below work the same way.
int32_t SelectAllCommand(int flags) {
  return OnFrontSequence(flags, [] { SelectAllInWindow(); });
}

int32_t ToggleSelectionCommand(int flags) {
  return OnFrontSequence(flags, [] { FlipSelectionInWindow(); });
}

int32_t SelectInsideLocatorsCommand(int flags) {
  return OnFrontSequence(flags, [] { SelectInCycle(0); });
}

int32_t TextFontCommand(int flags) {
  const WindowClassRec* front = FrontView();
  const bool score = front && (front->classWord & kClassNumberMask) == kScoreClass;
  if (flags & kAskChecked) return 0;
  if (flags & kAskEnabled) return score ? 1 : 0;
  // The short circuit keeps the font choice from opening when no score is in front. The result is
  // 1 only if ChooseTextFont reports success, so a run can return 0 even though the item is
  // enabled.
  return score && ChooseTextFont() ? 1 : 0;
}

int32_t AboutCommand(int flags) {
  // Either query returns before the alert, so updating the menus never shows it. The item is
  // enabled at all times, even without a song, and is never checked.
  if (flags & (kAskEnabled | kAskChecked)) return (flags & kAskEnabled) ? 1 : 0;
  ShowAboutAlert();
  return 1;
}
