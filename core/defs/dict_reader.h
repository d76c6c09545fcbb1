#pragma once
// The validating reader: typed reads of one JSON object that never stop at the
// first problem. Each problem appends "<context>: <message>" to a shared list and
// the read returns a fallback so that reading goes on.
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/util/json.h"

namespace virla {

using ErrorList = std::vector<std::string>;

class DictReader {
public:
    // The object being read (never changed), the message prefix and the shared list.
    const Json* data;
    std::string context;
    ErrorList* errors;

    DictReader(const Json& map, std::string context, ErrorList& errors);

    void error(const std::string& message) const;
    bool has(const std::string& key) const;
    void only_keys(std::initializer_list<std::string_view> allowed) const;
    void only_keys(const std::vector<std::string>& allowed) const;
    template <size_t N>
    void only_keys(const std::array<std::string_view, N>& allowed) const {
        only_keys(key_list(allowed));
    }

    // A vocabulary as a list of texts.
    template <size_t N>
    static std::vector<std::string> key_list(const std::array<std::string_view, N>& keys) {
        return std::vector<std::string>(keys.begin(), keys.end());
    }
    // The context of a list entry: "<kind> '<id>'", with "?" when it has no text "id" (an
    // empty one stays empty: the entry is named as the file names it).
    static std::string record_context(std::string_view kind, const Json& d);
    // The entry's "id" when it is a text, else "?".
    static std::string id_of(const Json& d);

    std::string string(const std::string& key, bool allow_empty = false) const;
    int64_t integer(const std::string& key, int64_t min_value = 0) const;
    // The same read for a field held in 32 bits: values beyond its range are wrong values.
    int int32(const std::string& key, int min_value = 0) const;
    double number(const std::string& key, double min_value = 0.0,
                  double max_value = std::numeric_limits<double>::infinity()) const;
    bool boolean(const std::string& key) const;
    const Json& array(const std::string& key) const;
    std::vector<std::string> string_array(const std::string& key, bool allow_empty_list = false) const;
    std::pair<float, float> range_pair(const std::string& key, double min_value = 0.0) const;
    DictReader reader(const std::string& key) const;

    // A reader over a list entry: "<context>.<key>[<index>]".
    DictReader entry(const std::string& key, size_t index, const Json& value) const;

    // The value under a key, or null when absent.
    const Json& get(const std::string& key) const;

    static bool is_number_value(const Json& v);
    static bool is_integer_value(const Json& v);
    // Whether a number is whole and fits a 64-bit integer (then *out holds it).
    static bool to_int64(const Json& v, int64_t* out);

private:
    std::shared_ptr<ErrorList> own_;  // set for the silent child of a missing section
    bool required(const std::string& key, const Json** out) const;
};

}  // namespace virla
