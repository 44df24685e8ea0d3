// Transfer files (".atf"): OUT writes objects of the active workspace as
// their transfer forms cut into 80-column records, IN reads such records
// back and defines the objects through the transfer form.
//
// A record is column 1 the record type (blank: more of the same object
// follows, "X": the object's last record, "*": a comment), columns 2-72
// 71 characters of the transfer form, blanks to column 79 and the byte 248
// in column 80.  OUT writes ASCII records ended by carriage return and line
// feed; IN reads them with either line end or a line feed alone, and reads
// records of 80 bytes in EBCDIC.  Characters cross through the translation
// tables of this unit, kept as data.
//
// Invariants:
// - OUT writes the file whole through its temporary, so a failure leaves
//   any old file of the name as it was.
// - IN defines each object only once its transfer form has been read
//   whole, through ⎕TF's reading of the form (an extended form that has to
//   be executed runs as 2 ⎕TF runs it, in a nested run of the executor); an
//   object whose form gives ⎕TF an empty result, an error in its text
//   among them, is reported under NOT COPIED, and IN goes on with the next.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/workspace/commands.h"

// The records of one object's transfer form `text` (APL characters), as
// OUT writes them: 82 bytes each.
std::vector<uint8_t> transfer_records(const std::vector<uint8_t>& text);

// The objects' transfer forms in `file` (ASCII or EBCDIC records), in
// order; false when a record of unknown type was met.
bool transfer_objects(const std::vector<uint8_t>& file, std::vector<std::vector<uint8_t>>& objects);

int cmd_out(const CommandCall& call, Workspace* ws);
int cmd_out_names(const CommandCall& call, Workspace* ws);
int cmd_in(const CommandCall& call, Workspace* ws);
int cmd_in_names(const CommandCall& call, Workspace* ws);
