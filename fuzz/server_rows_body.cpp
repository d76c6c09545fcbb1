// Bodies of REST inserts; the first byte picks the table.
#include <cstdint>
#include <string_view>

#include "server/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace virla::server;
    if (size == 0) return 0;
    static const char* tables[] = {"virla_partidas", "virla_invitados", "virla_jugadores"};
    // The byte modulo 3 is the index, so 4 gives virla_invitados. Each name listed must be one
    // find_table knows, since the result is dereferenced just below.
    const TableDef* table = find_table(tables[data[0] % 3]);
    RowsBody r = parse_rows_body(*table, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    // An accepted body holds at least one row.
    if (r.ok && r.rows.empty()) __builtin_trap();
    for (const auto& row : r.rows)
        for (const auto& [c, value] : row)
            if (c < 0 || size_t(c) >= table->columns.size()) __builtin_trap();
    return 0;
}
