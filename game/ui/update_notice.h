#pragma once
// The card that offers the download page of a newer version, with its drawn badge.
#include <functional>
#include <memory>
#include <string>

#include "engine/ui/containers.h"
#include "game/net/version_check.h"

namespace virla {

class Button;
class Label;

class UpdateNotice : public PanelContainer {
public:
    // The round download badge drawn in code.
    class Badge : public Control {
    public:
        Badge();
        float pop() const { return pop_; }
        void set_pop(float p) { pop_ = p; }
        void draw(Canvas& canvas) override;

    private:
        float pop_ = 1.0f;
    };

    // A new card named "UpdateNotice" for the info; the caller places it.
    static std::unique_ptr<UpdateNotice> create(const VersionInfo& info);

    explicit UpdateNotice(VersionInfo info);

    // Opens an address in the browser; "" on success, else the reason.
    std::function<std::string(const std::string&)> open_page;
    Signal<> closed;

    const VersionInfo& info() const { return info_; }
    // Disables the buttons, lets the mouse through, emits closed, fades out and frees the card.
    void close();
    // What "Descargar" does.
    void download();
    bool closing() const { return closing_; }

    Button* download_button() const { return download_; }
    Button* close_button() const { return close_; }
    Badge* badge() const { return badge_; }

protected:
    void ready() override;

private:
    VersionInfo info_;
    Button* download_ = nullptr;
    Button* close_ = nullptr;
    Badge* badge_ = nullptr;
    bool closing_ = false;
};

}  // namespace virla
