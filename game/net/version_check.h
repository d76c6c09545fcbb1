#pragma once
// Whether the maker's web site has published a newer version: dotted version
// numbers, the published version document and the one check of the run.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/util/json.h"
#include "engine/net/http_client.h"
#include "engine/scene/node.h"
#include "engine/scene/signal.h"

namespace virla {

// What the version document says for one language.
struct VersionInfo {
    std::string version;  // trimmed
    std::string date;     // YYYY-MM-DD or ""
    std::string page;     // download page or ""

    bool empty() const { return version.empty(); }
};

class GameVersion {
public:
    static constexpr int MAX_PARTS = 6;
    static constexpr int MAX_DIGITS = 9;
    static constexpr const char* DEFAULT_LANGUAGE = "es";

    // The parts of a dotted version ("1.02" -> 1, 2), or empty when invalid.
    static std::vector<int> parse(const std::string& text);
    static bool is_valid(const std::string& text) { return !parse(text).empty(); }
    // -1, 0 or 1; 0 when either is invalid. A missing part counts 0 (1.2 == 1.2.0).
    static int compare(const std::string& a, const std::string& b);
    static bool is_newer(const std::string& candidate, const std::string& current);
    // Empty unless the document is an object with a valid "version" text.
    static VersionInfo read_info(const Json& doc, const std::string& language);
    // The language's page, else the Spanish one, when it is a usable https address; else "".
    static std::string page_for(const Json& pages, const std::string& language);
};

class VersionCheck : public Node {
public:
    static constexpr const char* VERSION_PATH = "/download/version.json";
    static constexpr const char* PAGE_PATH = "/download/index.html";
    static constexpr double TIMEOUT = 8.0;
    static constexpr std::size_t MAX_BYTES = 16384;

    // The maker's web site (the build setting VIRLA_SITE_URL unless set_site changed it).
    static std::string SITE();
    static void set_site(const std::string& site);
    // SITE + VERSION_PATH and SITE + PAGE_PATH ("" without a site).
    static std::string URL();
    static std::string PAGE();

    // The player closed the update card; stays set for the rest of the run.
    static inline bool dismissed = false;

    // A newer version has been found.
    Signal<> found;

    explicit VersionCheck(std::string address);
    ~VersionCheck() override;

    // The one checker of the run, added at the end of the frame to the root of the
    // caller's tree; null when there is no source (or the caller is in no tree).
    static VersionCheck* start(Node* caller);
    // Where the document is fetched: "" on the web build, else the launch argument
    // "version_url=", else URL.
    static std::string source();
    // The running game's own version (the build setting VIRLA_GAME_VERSION unless
    // set_current changed it); "" when not set.
    static std::string current();
    static void set_current(const std::string& version);
    // Empty until a newer version was found; then its info for the language, with
    // PAGE when the document names no page.
    static VersionInfo newer(const std::string& language);
    // The log reason of a failed fetch ("sin conexión", "código 404"...).
    static std::string reason(const HttpResponse& response);
    // Forgets the run's checker, found version and dismissal (tests).
    static void forget_run();

    // Judges a fetched document; true when it names a newer version.
    bool receive(const std::string& text);
    const std::string& address() const { return address_; }

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void on_response_(const HttpResponse& response);

    std::string address_;
    std::unique_ptr<HttpClient> http_;
    bool requested_ = false;
    bool done_ = false;
};

}  // namespace virla
