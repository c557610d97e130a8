#pragma once
// The one place that knows the concrete filters: Filter and EmulsorFilter do
// not include each other, callers that need a new filter include this.

#include <memory>

#include "model/Filter.h"

// Makes a filter of the kind (0: EmulsorFilter) and runs its parameter
// definition; any other kind gives an empty pointer. An allocation failure
// propagates as std::bad_alloc.
std::shared_ptr<Filter> CreateFilter(int kind);
