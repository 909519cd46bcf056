/*
 * Deletes the held graph through its virtual destructor; empty holders are ignored.
 */
#include "trelvo/media/FilterGraphs.h"

void DestroyFilterGraph(FilterGraph** holder, int) {
  if (!holder || !*holder) return;
  delete *holder;
  *holder = nullptr;
}
