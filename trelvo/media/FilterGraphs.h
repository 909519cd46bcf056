// Plug-in filter graphs of objects, tracks and the master.
#pragma once

#include "host/base/Types.h"

// A graph of plug-in filters; the graph classes derive from it.
class FilterGraph {
 public:
  virtual ~FilterGraph() = default;
};

// Stops and removes the graph in the holder and clears the holder.
void DestroyFilterGraph(FilterGraph** holder, int removeFilters);
