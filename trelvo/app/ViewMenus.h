// The project view's context menus: the menu resources, which one opens at
// a point, and showing them on the right button. The commands they send go
// to the main frame (project, track, object, general menus) or to the
// project's child frame (scale, locator, track type menus) and are routed
// from there to the view and the document as any menu command.
#pragma once

#include <vector>

#include "host/afx/Afx.h"
#include "host/user/Resources.h"
#include "trelvo/app/ViewInput.h"

struct ProjektInfo;

// Registers the context menu resources (once).
void EnsureViewMenuResources();

// The main menu's "&Edit", "&Range", "&Track", "&View", "&Object" and
// "Effe&cts" menus: the same items as the context menus' submenus of those
// names.
std::vector<host::MenuItemResource> MainMenuEditingPopups();

// Loads a menu resource, applies the user's hidden items and opens its
// first submenu with right-button tracking at a screen point, owned by
// `owner`; with `shortcuts` its items show those keys. False when the
// resource is missing or the menu cannot open.
bool ShowPopupAtScreenPoint(const char* menuName, LONG x, LONG y, HWND owner = nullptr, HACCEL shortcuts = nullptr);

// The resource name of a view menu for a project at a point (client pixels
// as the arrangement sees them), or null for menus that have none.
const char* ViewMenuResource(ProjektInfo* project, ViewMenu menu, LONG x, LONG y);

// Opens the view menu for a point as the arrangement sees it (`at`), at
// the client point of the project's view where the mouse was.
void ShowViewMenu(ProjektInfo* project, ViewMenu menu, POINT at, POINT client);

// The object under a point lies in the crossfade with its predecessor on
// its track.
bool PointInCrossfade(ProjektInfo* project, LONG x, LONG y);

// The transport console's unit menu with the project's unit checked
// (`TransportUnitCommand`: the item checked for a unit, 0 for none).
UINT TransportUnitCommand(LONG unit);
void ShowTransportPopup(HWND window, LONG unit);

// The locator menu lists the project's markers after its own items
// (34300 + index, at most 100).
void AppendMarkerItems(ProjektInfo* project, HMENU popup);
// The marker index the locator menu was opened for.
extern LONG g_LocatorMenuMarker;

// The routing menu of a track: with a target of 0 or more "POPUP_MIXMASTER"
// with the play devices ("%2d.  %s", 34000 + device, at most 64); with -1
// (the track header) the devices alone, and for a virtual project the
// submix busses after the current track ("%2d: %s", 34800 onward). The
// menu is the caller's to destroy.
extern LONG g_RoutingTarget;
extern LONG g_RoutingDirection;
HMENU BuildTrackRoutingMenu(ProjektInfo* project, LONG routingTarget);
// With `markMaster` (a virtual project) the device its master output plays
// on reads " \t(Stereo Master)" after its name.
void AppendPlayDeviceItems(HMENU menu, bool up, ProjektInfo* markMaster = nullptr);
// The record-input menu: the wave-in devices ("%2d.  %s", 34100 + device,
// at most 64), then "Stereo", "Mono", "Left" and "Right".
HMENU BuildRecordInputMenu();
void ShowTrackRoutingPopup(ProjektInfo* project, POINT screen, HWND window, LONG routingTarget);
void ShowRecordInputPopup(ProjektInfo* project, POINT screen, HWND window);
