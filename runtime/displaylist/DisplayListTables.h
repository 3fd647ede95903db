#pragma once
// The display list's process-wide state that outlives any one display list: the id tables of
// nodes, filter records and render targets (ids are made natively, 1-based, and handed to
// scripts), and the custom-font table that text nodes consult. Bitmap data ids live in the
// display list root instead (DisplayListRoot). Main thread only.

#include <map>
#include <string>

#include "runtime/core/NativeObjectTable.h"

namespace velmo {

NativeObjectTable& displayListNodeTable();
NativeObjectTable& displayListFilterTable();
NativeObjectTable& renderTargetTable();

// Font family name -> font file path (or a family the canvas knows). Filled by scripts through
// the native renderer, emptied when the display list is destroyed.
std::map<std::string, std::string>& customFontMap();

// Makes the three id tables anew, so that ids start from 1 again, when none of them holds a live
// id; otherwise changes nothing and answers false. For tests and the fuzzer, which need the same
// ids in every run.
bool resetDisplayListTables();

}  // namespace velmo
