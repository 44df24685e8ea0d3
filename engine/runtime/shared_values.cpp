// Use counting of symbol entries.
#include "engine/runtime/shared_values.h"

#include <cstring>

#include "engine/runtime/heap.h"
#include "engine/runtime/symbols.h"

void release_shared_value(uint64_t rel_pos, Workspace* ws) {
    SymbolEntry& e = symbol_at(ws, rel_pos);
    // The system names' entries are never given back, whatever class a
    // localisation left in them.
    if ((e.name_class & 0x7F) == NC_PERMANENT || rel_pos < USER_SYMBOL_POS - SYSVAR_TABLE_POS) return;
    // A count already at 0 is given back at once rather than wrapped round.
    if (e.use_count > 1) {
        --e.use_count;
        return;
    }
    if (e.length > SHORT_NAME_LIMIT) free_block(e.name, ws);
    std::memset(&symbol_at(ws, rel_pos), 0, sizeof(SymbolEntry));
    note_symbol_entry_freed(rel_pos, ws);
}
