/*
 * These tests drive VendorDef::from_dict, first with a sample fixture and then with small JSON
 * texts that each break a rule. The function returns a pointer that is null on refusal and appends
 * its complaints to an ErrorList passed in by the caller, so the tests check the pointer and the
 * list together. The last test takes a definition that was accepted and edits one of its texts in
 * place through text_field.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/defs/vendor_def.h"

using namespace virla;

namespace {

// The whole file is read into one string before parsing. If the file can't be opened the string
// stays empty and Json::parse throws, so a missing fixture shows up as a failed test and not as an
// empty list.
Json load_fixture(const char* name) {
    std::ifstream in(std::string(VIRLA_FIXTURES_DIR) + "/records/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
}

}  // namespace

TEST(VendorDef, ReadsTheSampleFile) {
    Json list = load_fixture("vendors.json");
    ErrorList errors;
    std::vector<std::shared_ptr<VendorDef>> vendors;
    for (const Json& e : list) vendors.push_back(VendorDef::from_dict(e, errors));
    // front() on an empty list would be undefined, but gtest evaluates the streamed part only when
    // the expectation fails, and then there is at least one message.
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(vendors.size(), 2u);
    ASSERT_TRUE(vendors[0]);
    EXPECT_EQ(vendors[0]->id, "herrera");
    EXPECT_EQ(vendors[0]->name, "Brasa, la herrera");
    EXPECT_EQ(vendors[0]->stock, (std::vector<std::string>{"rapier_t0", "helm_t0", "tome_cleave"}));
    ASSERT_TRUE(vendors[1]);
    EXPECT_EQ(vendors[1]->stock, (std::vector<std::string>{"potion_hp_sap"}));
}

TEST(VendorDef, RefusesFaultyObjects) {
    struct Case {
        const char* json;
        std::vector<std::string> messages;
    };
    // One object can earn several messages, even for one field: in the last case "stock" is the
    // text "a", which is reported both as not being a list and as being empty. An empty id, by
    // contrast, is not among the cases.
    const Case cases[] = {
        {R"({"id": "v", "name": "N", "stock": []})", {"vendor 'v': 'stock' no puede estar vacía"}},
        {R"({"id": "v", "name": "N"})", {"vendor 'v': falta el campo 'stock'"}},
        {R"({"id": "v", "name": "N", "stock": ["a", ""]})",
         {"vendor 'v': 'stock' tiene que ser una lista de textos no vacíos"}},
        {R"({"id": "v", "name": "", "stock": ["a"]})", {"vendor 'v': 'name' no puede estar vacío"}},
        // No usable id: the context says "?".
        {R"({"name": "N", "stock": ["a"]})", {"vendor '?': falta el campo 'id'"}},
        {R"({"id": 7, "name": "N", "stock": ["a"]})", {"vendor '?': 'id' tiene que ser texto"}},
        // Unknown keys come first, then the fields in their order.
        {R"({"precio": 3, "stock": "a", "id": "v"})",
         {"vendor 'v': campo desconocido 'precio'", "vendor 'v': falta el campo 'name'",
          "vendor 'v': 'stock' tiene que ser una lista", "vendor 'v': 'stock' no puede estar vacía"}},
    };
    for (const auto& c : cases) {
        // The list starts with a message already in it, to prove that from_dict appends to what
        // earlier definitions reported and does not clear it.
        ErrorList errors = {"earlier message"};
        auto v = VendorDef::from_dict(Json::parse(c.json), errors);
        EXPECT_FALSE(v) << c.json;
        std::vector<std::string> want = {"earlier message"};
        want.insert(want.end(), c.messages.begin(), c.messages.end());
        // Whole lists are compared, so a missing, extra or reordered message fails as well.
        EXPECT_EQ(errors, want) << c.json;
    }
}

TEST(VendorDef, OffersItsNameAsText) {
    ErrorList errors;
    auto v = VendorDef::from_dict(Json::parse(R"({"id": "v", "name": "Malva", "stock": ["a"]})"), errors);
    ASSERT_TRUE(v);
    // The pointer leads into the definition itself: writing through it changes v->name. Keys that
    // aren't offered, "title" and also the existing field "id", give null, so a caller has to test
    // the result before writing.
    ASSERT_NE(v->text_field("name"), nullptr);
    *v->text_field("name") = "Mallow";
    EXPECT_EQ(v->name, "Mallow");
    EXPECT_EQ(v->text_field("title"), nullptr);
    EXPECT_EQ(v->text_field("id"), nullptr);
}
