/*
 * Describes the popup menus as item lists, registers them once as in-memory menu resources, and
 * opens one for a screen point or for an area of a project view. An area is first turned into a
 * resource name that depends on the project kind, then a fresh copy is loaded, adjusted and
 * tracked with the window that is to get its commands. The track routing and record input menus
 * are filled with devices at run time and have their own show functions. A chosen item reaches the
 * owner window as a command id, so what an id alone cannot tell (the marker hit, the routing
 * target and its direction) stays in three globals set while the menu is prepared.
 */
#include "trelvo/app/ViewMenus.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/user/Menus.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/settings/Shortcuts.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

// Zero-based place in pi_Markers of the marker under the point when the locator menu opens.
// ShowViewMenu sets it back to 0 before each hit test, so 0 is also the value when no marker was
// hit.
LONG g_LocatorMenuMarker = 0;
// The target passed to the last BuildTrackRoutingMenu call. A negative value means the menu was
// built in its track form, with submix buses; 0 or more means the "Inactive" form.
LONG g_RoutingTarget = -1;
// Set by AppendPlayDeviceItems each time it fills a menu: 1 when its `up` argument is true,
// otherwise -1.
LONG g_RoutingDirection = -1;

namespace {

using Items = std::vector<host::MenuItemResource>;

// The initializer order is text, command id, menu flags, child items. A plain item has flags 0 and
// no children.
host::MenuItemResource I(const char* text, UINT id) { return {text, id, 0, {}}; }
host::MenuItemResource Sep() { return {"", 0, MF_SEPARATOR, {}}; }
// A submenu entry has id 0, since it sends no command itself; only its children do. The list is
// taken by value and moved in, so nested menus are built from the inside out.
host::MenuItemResource Sub(const char* text, Items items) { return {text, 0, MF_POPUP, std::move(items)}; }

// Elements of an initializer_list are const, so the parts are copied here, not moved. Order is
// kept, which lets callers put shared lists between their own items.
Items Join(std::initializer_list<Items> parts) {
  Items all;
  for (const Items& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The nine time units, in the order of the grid and transport menus.
Items Units() {
  // These ids must agree with TransportUnitCommand, which maps a time format back to one of them
  // so that the transport menu can check the current unit.
  return {I("&Samples", 32884),
          I("&Milliseconds", 32885),
          I("Hours/Min/Sec", 33673),
          I("SMPTE", 32886),
          I("SMPTE/M&illiseconds", 33505),
          I("&Bars/Beats", 32889),
          I("&CD MSF", 33152),
          I("Feet and Frames 16 mm (40 fpf)", 33586),
          I("Feet and Frames 35 mm (16 fpf)", 33587)};
}

// Only virtual projects have objects to jump to, so the two object border entries are added on
// request. They go between the separator and the marker entries, which leaves the rest of the menu
// the same for both kinds.
Items HorizontalItems(bool virtualProject) {
  Items items = {I("Section to Beginning", 32768), I("Section Left", 32769),   I("Half Section Left", 32770),
                 I("Half Section Right", 32776),   I("Section Right", 32777),  I("Section to End", 32778),
                 I("Section to Play Cursor/Last Stop Position", 33655),        Sep()};
  if (virtualProject) {
    items.push_back(I("Objectborder Left", 32976));
    items.push_back(I("Objectborder Right", 32977));
  }
  Items rest = {I("Marker Left", 32978),        I("Marker Right", 32979),        Sep(),
                I("Zoom In", 32772),            I("Zoom Out", 32774),            I("Zoom to Range", 32773),
                I("Show All", 32775),           Sep(),                           I("1 Pixel = 1 Sample", 32771),
                I("Zoom Level  1s", 33145),     I("Zoom Level  10 s", 33146),    I("Zoom Level  60 s", 33147),
                I("Zoom Level  10 min", 33148)};
  items.insert(items.end(), rest.begin(), rest.end());
  return items;
}

Items VerticalItems() {
  return {I("Section to Upper End", 32790), I("Section Up", 32791),     I("Half Section Up", 32792),
          I("Half Section Down", 32798),    I("Section Down", 32799),   I("Section to Lower End", 32800),
          Sep(),                            I("Zoom In Track", 32794),  I("Zoom Out Track", 32796),
          I("Zoom to Range", 32795),        I("Show All", 32797),       Sep(),
          I("1 Pixel = 1 Bit (-90dB)", 32793), I("Zoom In Wave", 33181), I("Zoom Out Wave", 33182),
          I("Zoom default (0dB)", 33866)};
}

// The submenus shared with the main menu.
Items ViewSubmenu(bool virtualProject) {
  // The flag matters only for the Horizontal submenu; all other entries are the same for both
  // project kinds. Ids that also appear in other menus, such as 33048 for the grid snap, stand for
  // the same command wherever they are shown.
  return Join({{Sub("Horizontal", HorizontalItems(virtualProject)), Sub("Vertical", VerticalItems()),
                I("Section to Range Start", 33872), I("Section to Range End", 33873), Sep(),
                I("&Fix vertically", 32881), I("Rebuild Graphic Data", 32934), Sep()},
               {Sub("Units of &Measurement", Units())},
               {Sep(), I("Sh&ow Grid\t#", 32882), I("&Volume Scale", kVolumeScaleCommand),
                I("Sn&ap to grid\tCtrl+r", 33048),
                I("Sna&p and Grid Setup...\tShft+r", 32966), Sep(), I("Iconise all Wave Pro&jects", 33040),
                I("Hide all Wave Projects", 33237), I("Close &all Windows\th", 32980), Sep(), I("&Mixer", 33271),
                I("Transport Co&ntrol", 33158)}});
}

Items EditSubmenu() {
  return {I("C&opy\tc", 57634),           I("&Cut\tx", 57635),
          I("&Delete\tDel", 32804),       I("E&xtract", 32806),
          I("Paste / Insert Clip\tv", 57637), I("Overwrite with Clip\tAlt+v", 32929),
          I("Crossfade with Clip", 33893), I("&Mix with Clip", 32922),
          Sep(),                          I("&Insert Silence", 32807),
          I("Set Silence\tAlt+Del", 33296), I("Copy + Silence\tAlt+c", 33297),
          I("Cop&y as...\tShft+c", 33077),
          Sep(),                          I("Delete &Volume Handle", 32993),
          I("Delete &Panorama Handle", 33273)};
}

Items RangeSubmenu() {
  return {I("Range &all", 32781),
          I("to &Beginning", 32782),
          I("to &End", 32783),
          I("to Range &Start", 33024),
          I("to &Range End", 33025),
          Sep(),
          I("Flip Range &Left", 32779),
          I("Flip Range &Right", 32780),
          I("&0 -> Range <- 0", 33078),
          I("Range over all selected Objects", 33795),
          I("Range to &End\tShft+End", 32875),
          I("Range to &Beginning\tShft+Home", 32874),
          I("Recall last Ra&nge", 32876),
          I("&Split Range", 32890),
          Sep(),
          I("Marker on Range &Borders", 33063),
          I("Set Markers on S&ilence...", 33070),
          I("&Marker Manager...", 32923),
          I("Delete Marker", 33573),
          I("Delete all Markers", 33585),
          Sep(),
          I("Object &Lasso", 33041),
          I("Sn&ap to grid\tCtrl+r", 33048),
          Sep(),
          I("Play in &Range", 32957),
          I("Play &Loop", 32956),
          I("&Stop", 32958),
          I("Build Physical &Loop", 32967),
          I("&Build Loop Object", 32994)};
}

Items TrackSubmenu() {
  return {I("Insert empty Track(s)", 33283),   I("&Add one Track", 33321),         I("&Add several Tracks", 33633),
          I("New AUX Bus", 33833),             I("&Delete Track(s)", 33284),       Sep(),
          I("C&opy Track(s)", 33285),          I("&Insert Track(s)", 33286),       I("&Cut Track(s)", 33288),
          Sep(),                               I("Mute", 33819),                   I("Solo", 33820),
          I("Solo-exclusive", 33827),          I("Lock", 33818),                   I("Record", 33821),
          I("Volume Curve active", 33823),     I("Panorama Curve active", 33822),  Sep(),
          I("Activate next track", 33828),     I("Activate previous track", 33829), Sep(),
          I("Minimize Track", 33748),          I("Maximize Track", 33750),         I("Minimize none", 33751),
          Sep(),                               I("Track Information...", 33352),   I("Copy Track Effekt Settings", 33882),
          I("Paste Track Effect Settings", 33883), I("Reset Track Effect Settings", 33887)};
}

Items ObjectSubmenu() {
  return {I("&New Object", 32809),           I("&Group Objects", 32812),       I("&Ungroup Objects", 32813),
          Sep(),                             I("C&opy Objects", 32810),         I("C&ut Objects", 32811),
          I("D&elete Objects\tCtrl+Del", 32819), I("Ex&tract Objects", 32864), I("&Duplicate Objects", 32939),
          I("Duplicate Objects &multiple...", 33023), I("&Insert Objects", 32814), Sep(),
          I("&Lock Objects", 32815),         I("&Unlock Objects", 32817),       I("Set &Hotspot", 32818),
          I("S&elect Objects", 32940),       I("S&witch Selection", 32941),     Sep(),
          I("Object B&ackground Color...", 32910), I("Object Fo&reground Color...", 32933),
          I("Ob&jectname...", 32911),        I("&Move Objects..", 33144)};
}

Items EffectsSubmenu() {
  return {I("&Normalize ...", 32873),        I("Normalize (Quick access)", 33266), I("&Resample / Timestretching...", 32918),
          I("&Equalizer...", 32998),         I("Dynami&cs...", 33053),            I("Ech&o / Delay ", 32919),
          I("Stereo Enhancer...", 33323),    I("Distortion...", 33867),           I("Noise &Reduction...", 33241),
          I("Room &Simulator...", 33277),    I("&Declipping...", 33260),          I("&FFT Filter/ Spectrum Analyser...", 226),
          I("Direct&X PlugIns...", 33368),   I("De&hisser...", 33990),            I("S&pectral Noise Reduction...", 33991),
          Sep(),                             I("Remove DC &Offset", 33197),       I("S&witch Channels", 33257),
          I("Reverse", 32871),               I("Fa&de In/Out...", 32872),         I("Set &Zero", 32867),
          Sub("Invert P&hase", {I("&Both channels", 32870), I("&Left channel", 33264), I("&Right channel", 33265)}),
          I("Double amplitude of the project", 32869), I("Divide amplitude of the project", 32868),
          I("Double samples by interpolating", 32951), I("Divide samples", 32952),
          I("Stereo-Wave -> Mono", 33538),   I("Remove Silence", 33209),
          Sep(),                             I("&Get Noise Sample", 33234),       I("Remove &unused Samples", 33017),
          I("Change &Bit Resolution...", 32914), I("Ch&ange Sample Rate...", 33310), Sep(),
          I("Process only left stereo channel", 33834), I("Process only right stereo channel", 33835),
          I("Waveform Generator...", 33279)};
}

Items ExportSubmenu() {
  return {I("&Wave...\tShift+E", 33003),         I("Float as 16 Bit Wave...", 33509),
          I("Float as 20 Bit Wave...", 33510),   I("Float as 24 Bit Wave...", 33511),
          I("&Bouncing (internal Mixdown)", 33172), I("&Track Bouncing...", 32960)};
}

}  // namespace

// Returns a newly built list on each call, so a caller may change its copy without touching the
// registered popups. Undo and Redo are put in front here because EditSubmenu is also used inside
// POPUP_TRACK, which already has Undo at its top level. The View submenu is the virtual project
// form.
std::vector<host::MenuItemResource> MainMenuEditingPopups() {
  return {Sub("&Edit", Join({{I("&Undo\tCtrl+z", 32968), I("&Redo\tCtrl+a", 32969), Sep()}, EditSubmenu()})),
          Sub("&Range", RangeSubmenu()),
          Sub("&Track", TrackSubmenu()),
          Sub("&View", ViewSubmenu(true)),
          Sub("&Object", ObjectSubmenu()),
          Sub("Effe&cts", EffectsSubmenu())};
}

namespace {

// Wraps the items in a single top-level submenu, because TrackPopupMenu needs a popup and LoadMenu
// returns a menu bar. OpenPopup and BuildTrackRoutingMenu therefore both take submenu 0. The menu
// is registered under a null module, which has to match the null module given to LoadMenu.
void Menu(const char* name, Items items) {
  host::MenuResource m;
  m.name = name;
  m.items.push_back(Sub(name, std::move(items)));
  host::RegisterMenu(nullptr, m);
}

// Runs once, through EnsureViewMenuResources. The names are looked up as plain strings, by
// ViewMenuResource among others, so renaming a menu here means changing those strings too; a name
// that is not found makes OpenPopup return false and show nothing.
void Register() {
  Menu("POPUP_PROJECT", {I("&Undo\tCtrl+z", 32968), I("&Track Bouncing...", 32960), I("&Range Manager...", 32924),
                         I("&Marker Manager...", 32923), I("&Object Manager...", 32981), Sep(),
                         Sub("&View", ViewSubmenu(true))});
  Menu("POPUP_TRACK", {I("&Undo\tCtrl+z", 32968), Sep(), I("&Cut\tx", 57635), I("&Delete\tDel", 32804),
                       I("Clear\tAlt+Del", 33296), I("C&opy\tc", 57634), I("Copy + Clear\tAlt+c", 33297),
                       I("Copy to...\tShft+c", 33077), I("Paste / Insert Clip\tv", 57637),
                       I("Overwrite with Clip\tAlt+v", 32929), Sep(), I("Range E&ditor...", 32937),
                       I("&Range Manager...", 32924), I("&Track Bouncing...", 32960), Sep(),
                       Sub("&Edit", EditSubmenu()), Sub("&Range", RangeSubmenu()), Sub("&Track", TrackSubmenu()),
                       Sub("&View", ViewSubmenu(true))});
  Menu("POPUP_OBJECT", {I("&Undo\tCtrl+z", 32968), Sep(), I("&Object Editor...\tr+l mouse", 32973),
                        I("Cross&fade Editor...", 32921), I("Take Manager...", 33394), I("Wave Editing...", 33366),
                        Sep(), I("Mute Objects", 33676), I("&Split Objects\tt", 32942),
                        I("&Trim Objects\tCtrl+t", 33235), I("Object to Playcursor Position", 33687),
                        I("Split Objects on Marker position", 33640), Sep(), I("C&ut Objects", 32811),
                        I("C&opy Objects", 32810), I("&Insert Objects", 32814),
                        I("D&elete Objects\tCtrl+Del", 32819), Sep(), I("&Auto Crossfade Mode active", 33050), Sep(),
                        Sub("&Object", ObjectSubmenu()), Sub("Effe&cts", EffectsSubmenu()),
                        Sub("&Track", TrackSubmenu()), Sub("&View", ViewSubmenu(true))});
  Menu("POPUP_PHYSICAL",
       {I("&Undo\tCtrl+z", 32968), Sep(), I("&Cut\tx", 57635), I("C&opy\tc", 57634),
        I("Paste / Insert Clip\tv", 57637), I("&Delete\tDel", 32804), I("&Insert Workspace", 32807),
        I("Overwrite with Clip\tAlt+v", 32929), I("&Mix with Clip", 32922), Sep(), I("Range E&ditor...", 32937),
        I("&Range Manager...", 32924), Sep(),
        Sub("Wave (&HDP/RAP) Mouse Mode", {I("Range", 33138), I("Draw Wave", 33135), I("Draw Volume", 33136),
                                            I("Scrubbing Mode", 33198), I("Zoom Mode", 33302)}),
        Sub("Effe&cts", EffectsSubmenu()),
        Sub("&Edit", {I("E&xtract", 32806), I("&Insert Silence", 32807), I("Set Silence\tAlt+Del", 33296),
                      I("Copy + Silence\tAlt+c", 33297), I("Crossfade with Clip", 33893),
                      I("Cop&y as...\tShft+c", 33077)}),
        Sub("&Range", RangeSubmenu()), Sub("&View", ViewSubmenu(false)), Sub("E&xport Audio", ExportSubmenu())});
  Menu("POPUP_CROSSFADE", {I("&Object Editor...\tr+l mouse", 32973), I("Cross&fade Editor...", 32921), Sep(),
                           I("Crossfade active", 33642)});
  Menu("POPUP_VERTICAL", VerticalItems());
  // Only the fixed head of the menu. BuildTrackRoutingMenu appends the play devices below the
  // separator, so the separator has to stay last.
  Menu("POPUP_MIXMASTER", {I("Inactive", 33869), Sep()});
  Menu("POPUP_HORIZONTAL_PHYSICAL", HorizontalItems(false));
  Menu("POPUP_HORIZONTAL_VIRTUAL", HorizontalItems(true));
  Menu("POPUP_TRACKTYPE",
       {I("Minimize Track", 33748), I("Maximize Track", 33750), I("Minimize none", 33751), Sep(),
        Sub("Track Properties", {I("Mute", 33819), I("Solo", 33820), I("Solo-exklusiv", 33827), I("Record", 33821),
                                 I("Lock", 33818), Sep(), I("Volume Curve active", 33823),
                                 I("Panorama Curve active", 33822), Sep(), I("AUX Bus", 33831)}),
        Sub("Insert/Delete Tracks", {I("Insert empty Track(s)", 33283), I("New AUX Bus", 33833), Sep(),
                                     I("&Delete Track(s)", 33284)}),
        I("Track Information...", 33352), I("DirectX Plugins...", 33437)});
  // The mixer's menu of a strip's track.
  Menu("POPUP_TRACKTYPEMIXER",
       {Sub("Track Properties", {I("Mute", 33819), I("Solo", 33820), I("Solo-exklusiv", 33827), I("Record", 33821),
                                 I("Lock", 33818), Sep(), I("Volume Curve active", 33823),
                                 I("Panorama Curve active", 33822), Sep(), I("AUX Bus", 33831)}),
        Sub("Insert/Delete Tracks", {I("Insert empty Track(s)", 33283), I("New AUX Bus", 33833), Sep(),
                                     I("&Delete Track(s)", 33284)}),
        I("Track Information...", 33352), I("DirectX Plugins...", 33437), Sep(),
        I("Copy Track Effekt Settings", 33882), I("Paste Track Effect Settings", 33883),
        I("Reset Track Effect Settings", 33887)});
  Items setMarker = {I("&Other...\tShft -", 32842), I("Auto Number\tShft =", 33562), Sep()};
  Items getMarker;
  // Builds ten numbered entries for each submenu. The digit key comes from i % 10, so marker 1
  // reads "1" with Shft+1, and marker 10 reads "10" with Shft+0.
  for (int i = 1; i <= 10; ++i) {
    // The buffers are static so that the texts given to the items stay valid after this loop and
    // after Register returns. The longest text, "10", a tab and "Shft+0", takes 10 bytes with its
    // terminator and fits in 16.
    static char setTexts[10][16], getTexts[10][4];
    std::snprintf(setTexts[i - 1], sizeof setTexts[0], "%d\tShft+%d", i, i % 10);
    std::snprintf(getTexts[i - 1], sizeof getTexts[0], "%d", i);
    // The two id blocks touch: setting uses 32843 to 32852 and getting uses 32853 to 32862. An
    // eleventh marker would make the set ids run into the get ids. 32842 itself belongs to
    // "Other...".
    setMarker.push_back(I(setTexts[i - 1], static_cast<UINT>(32842 + i)));
    getMarker.push_back(I(getTexts[i - 1], static_cast<UINT>(32852 + i)));
  }
  Menu("POPUP_LOCATOR", {Sub("Set Marker", setMarker), Sub("Get Marker", getMarker), I("Marker Manager...", 32923),
                         Sep(), I("Set Punch In Marker", 33326), I("Set Punch Out Marker", 33327), Sep(),
                         I("Delete Marker", 33573), I("Delete all Markers", 33585)});
  // The units are joined in at the top level of this menu, while the View and time edit menus put
  // the same list in a submenu.
  Menu("POPUP_GRID", Join({{I("Sh&ow Grid\t#", 32882),
                            Sub("Gr&id Lines", {I("- - - - - - - -", 32892), I(". . . . . . . .", 32893),
                                                I("_ _ _ _ _ _ _ _", 32894), I("-.-.-.-.-.-.-.-", 32895),
                                                I("________________", 32896), I("<NONE>", 33363)}),
                            I("Sn&ap to grid\tCtrl+r", 33048), I("Sna&p and Grid Setup...\tShft+r", 32966), Sep()},
                           Units()}));
  Menu("POPUP_TIMEEDIT",
       {I("Position/Range Start", 33785), I("Range Length", 33786), I("Range End", 33787),
        I("Mouse Position (not editable)", 33788), I("Mixer Value (not editable)", 33794), Sep(),
        Sub("Units of &Measurement", Units()),
        Sub("Number of Fields", {I("1", 33354), I("2", 33355), I("3", 33356), I("4", 33357), I("5", 33793)})});
  Menu("POPUP_TRANSPORT", Units());
  Menu("POPUP_VIDEO", {I("Video Height 25", 33219), I("Video Height 50", 33220), I("Video Height 100", 33221),
                       I("Video Height 200", 33222), Sep(), I("&Media Link...", 32972)});
  Menu("POPUPMENUV", {I("Right &Mouse Button", 33009), Sep(), I("Objects Mode", 33011), I("Ranges Mode", 33010),
                      I("Volume Mode", 33012), I("Objects/Volume", 33013), I("Draw Volume", 33137),
                      I("Draw Panorama", 33139), Sep(), I("Scrubbing Mode", 33198), I("Cut Mode", 33578),
                      I("Zoom Mode", 33302)});
}

// Accepts null and answers false, so callers can pass an optional project without a test of their
// own.
bool IsVipProject(const ProjektInfo* p) { return p && p->pi_Type == PROJECT_VIP; }
// A virtual project shown as a wave in track form uses the wave menus.
bool TrackFormWave(const ProjektInfo* p) { return IsVipProject(p) && (p->pi_Status & PS_STANDS_FOR_WAVE); }

// Which window owns a menu: the main frame, or the project's child frame.
HWND MenuOwner(ProjektInfo* project, ViewMenu menu) {
  // TrackPopupMenu sends the chosen command to the owner window. The scale, locator, track header,
  // input and routing menus thus report to the project's own child frame, and the others to the
  // main frame. A project without a view or parent frame leaves the switch and also gets the main
  // frame.
  switch (menu) {
    case ViewMenu::Vertical:
    case ViewMenu::Horizontal:
    case ViewMenu::Locator:
    case ViewMenu::TrackType:
    case ViewMenu::RecordInput:
    case ViewMenu::Routing:
      if (CVex4View* view = GetProjectView(project))
        if (CFrameWnd* frame = view->GetParentFrame()) return frame->m_hWnd;
      break;
    default:
      break;
  }
  return GetMainFrameWindow();
}

// Loads, adjusts, shows and destroys one registered menu. The result tells whether the menu could
// be shown, not whether an item was picked: without TPM_RETURNCMD the choice arrives at the owner
// as a WM_COMMAND. A `check` of 0 checks nothing, and a null project leaves out the marker
// entries.
bool OpenPopup(const char* name, LONG x, LONG y, HWND owner, ProjektInfo* project, UINT check,
               HACCEL shortcuts = nullptr) {
  EnsureViewMenuResources();
  // Each opening works on a freshly loaded copy. The check mark and the appended marker entries
  // therefore vanish with it and do not pile up from one opening to the next.
  HMENU menu = ::LoadMenu(nullptr, name);
  if (!menu) return false;
  // This handle belongs to the loaded menu and is destroyed together with it below, so it must not
  // be destroyed separately or kept.
  HMENU popup = ::GetSubMenu(menu, 0);
  bool shown = false;
  if (popup) {
    if (shortcuts) SetMenuShortcutTexts(popup, shortcuts);
    ApplyMenuConfig(popup);
    // Markers are added after ApplyMenuConfig, so the menu configuration is applied to the fixed
    // entries only. The comparison goes through std::string because `name` is a char pointer, and
    // comparing pointers would not compare the text.
    if (project && std::string(name) == "POPUP_LOCATOR") AppendMarkerItems(project, popup);
    if (check) ::CheckMenuItem(popup, check, MF_BYCOMMAND | MF_CHECKED);
    // A missing or already destroyed owner is replaced by the main frame, as TrackPopupMenu needs
    // a valid window.
    if (!owner || !::IsWindow(owner)) owner = GetMainFrameWindow();
    shown = ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr) != FALSE;
  }
  ::DestroyMenu(menu);
  return shown;
}

}  // namespace

void EnsureViewMenuResources() {
  static std::once_flag once;
  // The flag makes repeated calls cheap and keeps the menus from being registered twice. Every
  // path here that loads a menu calls this first, so no separate start-up step is needed.
  std::call_once(once, Register);
}

// Passes no project, so a locator menu opened this way has only its fixed entries, without the
// list of markers.
bool ShowPopupAtScreenPoint(const char* menuName, LONG x, LONG y, HWND owner, HACCEL shortcuts) {
  return OpenPopup(menuName, x, y, owner, nullptr, 0, shortcuts);
}

// Tells whether the point lies where an object overlaps its predecessor in the track's list. With
// objects at 0 to 1000 and 800 to 2000, sample 900 is inside the first, which has no predecessor,
// so the search goes on; the second also holds it, starts before 1000, and the answer is true.
// Sample 1000 gives false, because ends are exclusive.
bool PointInCrossfade(ProjektInfo* project, LONG x, LONG y) {
  if (!IsVipProject(project)) return false;
  SampleInfo* track = nullptr;
  DisplayInfo* di = DisplayInfoAtPoint(project, x, y, &track);
  if (!di || !track) return false;
  const LONG at = PixelToSample(di, x);
  PlayListEntry* before = nullptr;
  // `before` is advanced in the loop header, so it also moves on when the body skips an object
  // with `continue`. Moving that assignment into the body would leave it pointing at an older
  // object.
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects); o; before = o, o = NextEntry(o)) {
    if (at < o->ple_StartZeit || at >= o->ple_EndZeit) continue;
    // The overlap of this object with the one before it on the track.
    if (before && before->ple_EndZeit > o->ple_StartZeit && at < before->ple_EndZeit) return true;
  }
  return false;
}

// Maps an area to a resource name. Null means there is no menu to open here: no project, or an
// area such as Arrange, Routing or RecordInput that falls to the default. The coordinates are used
// only for Object, to detect a crossfade.
const char* ViewMenuResource(ProjektInfo* project, ViewMenu menu, LONG x, LONG y) {
  if (!project) return nullptr;
  const bool vip = IsVipProject(project);
  // A virtual project that stands for a wave gets the wave menu for Track and Object, unless a
  // crossfade is hit. Project, Horizontal and General test `vip` alone, so there it still gets the
  // virtual project's menus.
  const bool waveMenus = !vip || TrackFormWave(project);
  switch (menu) {
    case ViewMenu::Project: return vip ? "POPUP_PROJECT" : "POPUP_PHYSICAL";
    case ViewMenu::Track: return waveMenus ? "POPUP_PHYSICAL" : "POPUP_TRACK";
    case ViewMenu::Object:
      if (vip && PointInCrossfade(project, x, y)) return "POPUP_CROSSFADE";
      return waveMenus ? "POPUP_PHYSICAL" : "POPUP_OBJECT";
    case ViewMenu::Horizontal: return vip ? "POPUP_HORIZONTAL_VIRTUAL" : "POPUP_HORIZONTAL_PHYSICAL";
    case ViewMenu::Vertical: return "POPUP_VERTICAL";
    case ViewMenu::Locator: return "POPUP_LOCATOR";
    case ViewMenu::TrackType: return "POPUP_TRACKTYPE";
    case ViewMenu::Grid: return "POPUP_GRID";
    case ViewMenu::TimeEdit: return "POPUP_TIMEEDIT";
    case ViewMenu::Video: return "POPUP_VIDEO";
    case ViewMenu::General: return vip ? "POPUPMENUV" : "POPUP_PHYSICAL";
    default: return nullptr;
  }
}

// Takes the same spot in two coordinate systems: `at`, as the arrangement sees it, serves the hit
// tests, and `client`, in the view's client pixels, only places the menu on the screen. Nothing
// happens for a project without a view.
void ShowViewMenu(ProjektInfo* project, ViewMenu menu, POINT at, POINT client) {
  CVex4View* view = GetProjectView(project);
  if (!view) return;
  // The display under the point becomes current for the object and scale
  // menus, so that their commands act on it.
  if (menu == ViewMenu::Object || menu == ViewMenu::Horizontal || menu == ViewMenu::Vertical) {
    // The display is identified by its address among the track's three si_Displays, and its index
    // becomes the active one. This has to come before the menu opens, since the chosen command is
    // handled later and has only the active display to go by.
    SampleInfo* track = nullptr;
    if (DisplayInfo* di = DisplayInfoAtPoint(project, at.x, at.y, &track))
      for (LONG n = 0; n < 3; ++n)
        if (track && di == &track->si_Displays[n]) SetActiveDisplay(project, n);
  }
  const char* name = ViewMenuResource(project, menu, at.x, at.y);
  if (!name) return;
  if (menu == ViewMenu::Locator) {
    // Cleared first, so that a marker from an earlier opening does not carry over when this point
    // hits none.
    g_LocatorMenuMarker = 0;
    LONG index = 0;
    PlayListEntry* hit = nullptr;
    // The hit test returns an entry, which the walk turns into its place in the list: the third
    // marker gives 2. AppendMarkerItems numbers its entries in the same order, so that marker is
    // also item 34302.
    if (MarkerHitInRuler(project, at.x, at.y, 0, TRUE, &hit, nullptr, nullptr) && hit)
      for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m; m = NextEntry(m), ++index)
        if (m == hit) g_LocatorMenuMarker = index;
  }
  POINT screen = client;
  ::ClientToScreen(view->m_hWnd, &screen);
  OpenPopup(name, screen.x, screen.y, MenuOwner(project, menu), project, 0);
}

// Gives the transport menu item to check for a time format. The frame rates from TF_SMPTE_24 to
// TF_SMPTE_30 share the one SMPTE item, while TF_SMPTE_MS has its own case and item. An unknown
// unit gives 0, which OpenPopup takes as nothing to check.
UINT TransportUnitCommand(LONG unit) {
  switch (unit) {
    case TF_SAMPLES: return 32884;
    case TF_MILLISECONDS: return 32885;
    case TF_BARS_BEATS: return 32889;
    case TF_CD_MSF: return 33152;
    case TF_SMPTE_MS: return 33505;
    case TF_FEET_16MM: return 33586;
    case TF_FEET_35MM: return 33587;
    case TF_HMS: return 33673;
    default: return unit >= TF_SMPTE_24 && unit <= TF_SMPTE_30 ? 32886u : 0u;
  }
}

void ShowTransportPopup(HWND window, LONG unit) {
  // GetCursorPos already returns screen coordinates, so there is no conversion as in ShowViewMenu.
  // The zero start values put the menu at the screen origin should the call fail.
  POINT at{};
  ::GetCursorPos(&at);
  OpenPopup("POPUP_TRANSPORT", at.x, at.y, window, nullptr, TransportUnitCommand(unit));
}

void AppendMarkerItems(ProjektInfo* project, HMENU popup) {
  // With no markers it returns before the separator is added, so the menu does not end in an empty
  // section.
  if (!project || !popup || !FirstEntry<PlayListEntry>(&project->pi_Markers)) return;
  ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  UINT n = 0;
  // The id is 34300 plus the marker's place in the list, and the limit of 100 keeps the ids within
  // 34300 to 34399. Later markers are not listed.
  for (auto* m = FirstEntry<PlayListEntry>(&project->pi_Markers); m && n < 100; m = NextEntry(m), ++n) {
    char position[64], text[224];
    // The position text leads each entry. A punch-in flag is tested before punch-out, so an entry
    // with both is shown as punch-in; plain markers show their name, cut off if the text would
    // pass 223 characters.
    FormatPosition(project, m->ple_StartZeit, position, 0, 1);
    if (m->ple_Flags & MARKER_PUNCH_IN)
      std::snprintf(text, sizeof text, "%s  Punch In Marker", position);
    else if (m->ple_Flags & MARKER_PUNCH_OUT)
      std::snprintf(text, sizeof text, "%s  Punch Out Marker", position);
    else
      std::snprintf(text, sizeof text, "%s  %s %s", position, "Marker:", m->ple_Name);
    ::AppendMenu(popup, MF_STRING, 34300 + n, text);
  }
}

// Adds one entry per play device and records the direction for the command that follows. Texts
// count from 1 and ids from 0, so the first device reads " 1." and has id 34000. If `markMaster`
// is a virtual project, the device used by its mixer channel 0 is labelled as the stereo master;
// null labels none.
void AppendPlayDeviceItems(HMENU menu, bool up, ProjektInfo* markMaster) {
  g_RoutingDirection = up ? 1 : -1;
  const LONG count = std::min<LONG>(GetWaveOutDeviceCount(), kMaxWaveDevices);
  const MixerChannel* master = IsVipProject(markMaster) ? GetMixerChannel(markMaster, 0) : nullptr;
  for (LONG i = 0; i < count; ++i) {
    // The name starts empty, so an entry still gets a valid text if the device call writes
    // nothing. The extra 40 bytes leave room for the number and the master label.
    char name[kDeviceNameLength] = "", text[kDeviceNameLength + 40];
    GetWaveOutDeviceName(i, name, sizeof name);
    std::snprintf(text, sizeof text, "%2ld.  %s%s", static_cast<long>(i + 1), name,
                  master && master->mc_Device == i ? " \t(Stereo Master)" : "");
    ::AppendMenu(menu, MF_STRING, 34000 + static_cast<UINT>(i), text);
  }
}

// Returns a popup that the caller owns and must destroy, or null if it could not be created. A
// target of 0 or more gives "Inactive" and the devices; a negative one gives the devices and, for
// a virtual project, the submix buses below the current track. g_RoutingTarget is set even when
// null is returned.
HMENU BuildTrackRoutingMenu(ProjektInfo* project, LONG routingTarget) {
  EnsureViewMenuResources();
  g_RoutingTarget = routingTarget;
  HMENU loaded = nullptr, popup = nullptr;
  if (routingTarget >= 0) {
    loaded = ::LoadMenu(nullptr, "POPUP_MIXMASTER");
    // The loaded popup is detached from its bar so that it outlives it.
    popup = loaded ? ::GetSubMenu(loaded, 0) : nullptr;
    // RemoveMenu takes the popup out of the bar without destroying it, which DeleteMenu would do.
    // It must come before DestroyMenu, because that call destroys every submenu still attached.
    if (popup) ::RemoveMenu(loaded, 0, MF_BYPOSITION);
    if (loaded) ::DestroyMenu(loaded);
  } else {
    popup = ::CreatePopupMenu();
  }
  if (!popup) return nullptr;
  AppendPlayDeviceItems(popup, false, routingTarget < 0 ? project : nullptr);
  if (IsVipProject(project) && routingTarget < 0) {
    const LONG current = GetCurrentTrack(project);
    LONG index = 0, bus = 0;
    // Ids count only the buses listed, not the tracks. With buses at track indexes 2, 4 and 5 and
    // track 2 current, index 4 gets 34800 and index 5 gets 34801. To turn an id back into a track,
    // the same walk from the same current track is needed.
    UINT id = 34800;
    bool separated = false;
    for (auto* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
      if (!(t->si_TrackKind & ROUTE_IS_SUBMIX)) continue;
      // Counted before the skip below, so a bus keeps its default number whichever track is
      // current. In the example above, index 4 is still "Submix Bus 2" although it is the first
      // one listed.
      ++bus;
      // Only buses after the current track are offered, so a choice from this menu points further
      // down the track list and never to the track itself.
      if (index <= current) continue;
      if (!separated) {
        ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
        // The separator is added with the first bus found, so a project without later buses gets
        // no trailing line.
        separated = true;
      }
      char text[64];
      if (t->si_Name[0])
        std::snprintf(text, sizeof text, "%2ld: %s", static_cast<long>(index + 1), t->si_Name);
      else
        std::snprintf(text, sizeof text, "%2ld: (Submix Bus %ld)", static_cast<long>(index + 1), static_cast<long>(bus));
      ::AppendMenu(popup, MF_STRING, id++, text);
    }
  }
  return popup;
}

// The caller owns the returned popup. Device ids start at 34100, apart from the play devices at
// 34000. The channel choices below the separator are added even when there is no input device.
HMENU BuildRecordInputMenu() {
  HMENU popup = ::CreatePopupMenu();
  if (!popup) return nullptr;
  const LONG count = std::min<LONG>(GetWaveInDeviceCount(), kMaxWaveDevices);
  for (LONG i = 0; i < count; ++i) {
    char name[kDeviceNameLength] = "", text[kDeviceNameLength + 16];
    GetWaveInDeviceName(i, name, sizeof name);
    std::snprintf(text, sizeof text, "%2ld.  %s", static_cast<long>(i + 1), name);
    ::AppendMenu(popup, MF_STRING, 34100 + static_cast<UINT>(i), text);
  }
  ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  ::AppendMenu(popup, MF_STRING, 33370, "Stereo");
  ::AppendMenu(popup, MF_STRING, 33369, "Mono");
  ::AppendMenu(popup, MF_STRING, 33371, "Left");
  ::AppendMenu(popup, MF_STRING, 33372, "Right");
  return popup;
}

// This popup does not pass through OpenPopup, so the menu configuration, the fallback to the main
// frame and the clean-up are done here. The routing globals stay set after the return, because the
// chosen command is delivered to the window afterwards.
void ShowTrackRoutingPopup(ProjektInfo* project, POINT screen, HWND window, LONG routingTarget) {
  HMENU popup = BuildTrackRoutingMenu(project, routingTarget);
  if (!popup) return;
  ApplyMenuConfig(popup);
  ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                   window && ::IsWindow(window) ? window : GetMainFrameWindow(), nullptr);
  ::DestroyMenu(popup);
}

// The project is not used, since the list depends only on the input devices. TrackPopupMenu
// returns once the menu has closed, so the popup can be destroyed straight after it.
void ShowRecordInputPopup(ProjektInfo*, POINT screen, HWND window) {
  HMENU popup = BuildRecordInputMenu();
  if (!popup) return;
  ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                   window && ::IsWindow(window) ? window : GetMainFrameWindow(), nullptr);
  ::DestroyMenu(popup);
}
