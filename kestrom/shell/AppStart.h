// The sequencer's application start and end: the application record, the
// start-up chain in its fixed order, the engine start, the main loop and the
// shut-down.
#pragma once

#include <cstdint>

struct FileSpec;

constexpr int32_t kKestromWindowClasses = 295;
constexpr uint32_t kTypeMSP = 0x2E4D5350;  // ".MSP"
constexpr uint32_t kTypeMID = 0x2E4D4944;  // ".MID"
constexpr const char* kGraphicsFolderName = "QuarnKestrom7DemoGraphic2";

// Fills the application record (nothing else), as the first step of AppStart.
void FillAppRecord();
// Points the update-message queue at the current song and at the program
// windows (part of FillAppRecord).
void InstallUpdateDispatch();
// The step of the 10 ms user-interface timer: the update dispatch, then the
// idle tasks.
void UserInterfaceStep();
// The built-in ASIO drivers and the installed ORVU driver in the registry.
void RegisterAudioDrivers();
// Connects the engine's table and launches the chosen driver.
void StartAudio();
// How long the user interface may sleep after its step (the application's
// sleep hook): 0 while something goes on, else until the blink is due.
int32_t UserInterfaceSleep();
// Runs the whole program; returns when it ends.
void AppStart();
int16_t EngineStart();
void AppQuit();
// Ends the main loop before it fetches the next message.
void RequestQuit();
// The opener of ".MSP" and ".MID" files named on the command line or dropped.
int32_t OpenSongFile(const FileSpec* fileSpec, int16_t flag, int32_t spare);
