/*
 * Keeps one AppRecord for the program, built on first use.
 */
#include "kestrom/platform/AppRecord.h"

AppRecord& TheApp() {
  static AppRecord app;
  return app;
}
