// Checks shared by the engine's and the front end's tests of their rows of
// the shared preference table.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "common/preference_table.h"

// What is wrong with a program's rows: a row of the shared table that the
// program reads and its rows lack (or hold out of order), a row it does not
// read, a row without the field of its type, or two rows that fill the same
// field.  Empty when the rows are right.
template <class Record, size_t N>
std::vector<std::string> preference_row_faults(PreferenceReaders program,
                                               const std::array<BoundPreference<Record>, N>& rows) {
    std::vector<std::string> faults;
    size_t next = 0;
    for (const PreferenceDefinition& row : PREFERENCE_DEFINITIONS) {
        if (!preference_read_by(row, program)) continue;
        if (next == N || std::string(rows[next].key) != row.key) faults.push_back(std::string("missing ") + row.key);
        else ++next;
    }
    for (size_t i = next; i < N; ++i) faults.push_back(std::string("not read ") + rows[i].key);
    for (size_t i = 0; i < N; ++i) {
        const BoundPreference<Record>& row = rows[i];
        bool has_field = row.type == PreferenceType::String ? row.string_field != nullptr
                         : row.type == PreferenceType::Int  ? row.int_field != nullptr
                                                            : row.bool_field != nullptr;
        if (!has_field) faults.push_back(std::string("no field ") + row.key);
        for (size_t j = i + 1; j < N; ++j) {
            const BoundPreference<Record>& other = rows[j];
            bool same = row.type == other.type &&
                        (row.type == PreferenceType::String ? row.string_field == other.string_field
                         : row.type == PreferenceType::Int  ? row.int_field == other.int_field
                                                            : row.bool_field == other.bool_field);
            if (same) faults.push_back(std::string("same field ") + row.key + " " + other.key);
        }
    }
    return faults;
}
