#include "soak/soak_script.h"

#include <algorithm>
#include <random>

#include "shell/menu_catalogue.h"

namespace soak {
namespace {

// The menu screen's geometry as the shell draws it.
constexpr int kListRows = 17;
constexpr int kListFirstRowY = 220, kRowHeight = 15;
constexpr int kButtonY = 192;
constexpr int kExitX = 30, kScrollUpX = 170, kScrollDownX = 380;
constexpr int kMusicOffX = 535, kMusic1X = 598, kMusic2X = 625;

// Pauses, in milliseconds of machine time.
constexpr int kAfterKeyMs = 400;      // before a mouse action that follows keys
constexpr int kAfterViewerMs = 3000;  // before a mouse action that follows a viewer

const char* const kArticleKeys[] = {"Down", "PgDn",  "End",  "Up", "PgUp",
                                    "Home", "Right", "Left", "a"};
const char* const kTextFileKeys[] = {"PgDn", "PgUp", "P", "H", "Down", "x"};
const char* const kPictureKeys[] = {"Space", "Enter", "Esc", "q", "Down"};

class ScriptWriter {
 public:
  explicit ScriptWriter(const SoakPlan& plan) : plan_(plan), random_(plan.seed) {}

  SoakScript Make() {
    while (elapsedMs_ < plan_.seconds * 1000) Step();
    text_ += "# back on the menu: music off, then leave through the exit button\n";
    if (plan_.music) {
      Press(kMusicOffX, kButtonY);
      Wait(500);
    }
    SettleForMouse();
    text_ += std::string("shot ") + kFinalShot + "\n";
    text_ += "click left " + std::to_string(kExitX) + " " + std::to_string(kButtonY) + "\n";
    return {text_, launches_, row_};
  }

 private:
  // One step of the reader's session, chosen by weight.
  void Step() {
    const std::uint32_t roll = Below(100);
    if (roll < 25) {
      MoveHighlight();
    } else if (roll < 32) {
      ScrollButton();
    } else if (roll < 72) {
      Below(2) == 0 ? LaunchByClick() : LaunchByKeys();
    } else if (roll < 82) {
      MusicButton();
    } else if (roll < 90) {
      ClickOnNothing();
    } else if (roll < 94) {
      Key("a");  // an ordinary key does nothing on the menu
    } else {
      Wait(5000 + Below(25'000));  // a reader who looks, with the music playing
    }
  }

  std::uint32_t Below(std::uint32_t n) { return n == 0 ? 0 : random_() % n; }
  template <std::size_t N>
  const char* Pick(const char* const (&names)[N]) {
    return names[Below(N)];
  }

  int EntryCount() const { return int(plan_.actions.size()); }
  int Highlighted() const { return top_ + row_; }

  void Wait(std::uint32_t ms) {
    text_ += "wait " + std::to_string(ms) + "ms\n";
    elapsedMs_ += ms;
    pendingSettleMs_ = ms >= pendingSettleMs_ ? 0 : pendingSettleMs_ - ms;
  }

  void Key(const char* name) {
    text_ += std::string("key ") + name + "\n";
    pendingSettleMs_ = std::max(pendingSettleMs_, std::uint32_t(kAfterKeyMs));
  }

  // Keys are queued in order, but a mouse action happens at its time: before one, the menu must
  // have handled every key and be back from every viewer.
  void SettleForMouse() {
    if (pendingSettleMs_ > 0) Wait(pendingSettleMs_);
  }

  // A press of a millisecond: seen by one pass of the menu loop, so it acts exactly once.
  void Press(int x, int y) {
    SettleForMouse();
    text_ +=
        "mouse " + std::to_string(x) + " " + std::to_string(y) + "\ndown left\nwait 1ms\nup left\n";
    elapsedMs_ += 1;
    pendingSettleMs_ = kAfterKeyMs;
  }

  // The menu's highlight keys, followed in the model.
  void Down() {
    Key(Below(2) == 0 ? "Down" : "PgDn");
    if (row_ < kListRows - 1) {
      ++row_;
    } else if (top_ + kListRows < EntryCount()) {
      ++top_;
    }
  }
  void Up() {
    Key(Below(2) == 0 ? "Up" : "PgUp");
    if (row_ > 0) {
      --row_;
    } else if (top_ > 0) {
      --top_;
    }
  }

  void MoveHighlight() {
    const bool down = Below(2) == 0;
    for (std::uint32_t i = 1 + Below(5); i > 0; --i) down ? Down() : Up();
    Wait(50 + Below(300));
  }

  void ScrollButton() {
    if (Below(2) == 0) {
      Press(kScrollUpX, kButtonY);
      if (top_ > 0) --top_;
    } else {
      Press(kScrollDownX, kButtonY);
      if (top_ + kListRows < EntryCount()) ++top_;
    }
    Wait(100 + Below(400));
  }

  void MusicButton() {
    if (!plan_.music) return;
    const int buttons[] = {kMusicOffX, kMusic1X, kMusic2X};
    Press(buttons[Below(3)], kButtonY);
    Wait(500 + Below(3000));
  }

  // Left of the list, above its first row, or on a row below the last title.
  void ClickOnNothing() {
    const int visible = std::min(kListRows, EntryCount() - top_);
    switch (Below(3)) {
      case 0:
        Press(int(Below(40)), 230 + int(Below(240)));
        break;
      case 1:
        Press(60 + int(Below(500)), 207 + int(Below(12)));
        break;
      default:
        if (visible >= kListRows) return;
        Press(60 + int(Below(500)), RowY(visible + int(Below(kListRows - visible))));
    }
    Wait(100 + Below(400));
  }

  static int RowY(int row) { return kListFirstRowY + kRowHeight * row + 7; }

  bool Launches(int index) const {
    return index < EntryCount() && plan_.actions[std::size_t(index)] != shell::Quit;
  }

  void LaunchByClick() {
    const int visible = std::min(kListRows, EntryCount() - top_);
    if (visible <= 0) return;
    const int row = int(Below(std::uint32_t(visible)));
    if (!Launches(top_ + row)) return;
    Press(60 + int(Below(500)), RowY(row));
    LeaveViewer(top_ + row);
  }

  // Walks the highlight to an entry near it and presses Enter.
  void LaunchByKeys() {
    const int target = std::clamp(Highlighted() - 8 + int(Below(17)), 0, EntryCount() - 1);
    if (!Launches(target)) return;
    while (Highlighted() < target) Down();
    while (Highlighted() > target) Up();
    Key("Enter");
    LeaveViewer(target);
  }

  // What the reader does inside the viewer of `index`, ending with the key that leaves it.
  void LeaveViewer(int index) {
    switch (plan_.actions[std::size_t(index)]) {
      case shell::TextLister:
        for (std::uint32_t i = Below(9); i > 0; --i) Key(Pick(kArticleKeys));
        Key("Esc");
        break;
      case shell::GraphicsLister:
        for (std::uint32_t i = Below(6); i > 0; --i) Key(Pick(kTextFileKeys));
        Key("Esc");
        break;
      case shell::FullScreenPicture:
      case shell::PcxViewer:
      case shell::IlbmViewer:
        Key(Pick(kPictureKeys));
        break;
      default:
        return;  // a plain line or an entry without a viewer: the menu stays
    }
    ++launches_;
    pendingSettleMs_ = kAfterViewerMs;
    Wait(200 + Below(2000));
  }

  const SoakPlan& plan_;
  std::mt19937 random_;
  std::string text_ = "# soak script: generated, see tests/soak/soak_script.h\n";
  double elapsedMs_ = 0;
  std::uint32_t pendingSettleMs_ = 2000;  // the start-up
  int top_ = 0, row_ = 0;
  int launches_ = 0;
};

}  // namespace

SoakScript MakeSoakScript(const SoakPlan& plan) { return ScriptWriter(plan).Make(); }

std::string StartAndExitScript() {
  SoakPlan idle;
  idle.seconds = 0;
  return MakeSoakScript(idle).text;
}

}  // namespace soak
