// sorndef.h: every module header of the generator, for the files that
// still use several areas at once.
//
// A run hands records from stage to stage: the Settings (settings.h), what
// reading collects (the Specification, the NFA, rules, start conditions and
// classes), the automata (DfaStore, EcsStore, CompressedTables) and what
// emission opened (Output).  Each area declares its records and entry
// points in its own header; a file that needs only a few areas includes
// those headers instead of this one.  Arrays of the automaton are 1-based
// (index 0 unused or meaning "none") and grown by their owner in fixed
// steps, so that the statistics report can print the capacities.
#ifndef SORN_SORNDEF_H
#define SORN_SORNDEF_H

#include "common.h"
#include "run.h"
#include "diagnostics.h"
#include "buf.h"
#include "spec.h"
#include "emit.h"
#include "misc.h"
#include "reader.h"
#include "ccl.h"
#include "nfa.h"
#include "ecs.h"
#include "sym.h"
#include "dfa.h"
#include "tblcmp.h"
#include "gen.h"
#include "filter.h"

// ===========================================================================
// SECTION tables file writer (tables.cpp; records in tables.h)
// ===========================================================================
// The records (yytbl_hdr, yytbl_data), ids and flags are in tables_shared.h,
// the writer (yytbl_writer, yytbl_*) in tables.h: include
// "tables.h" where tables are serialized.

#endif
