#pragma once
// The runtime mode a game runs in, from the option "runtime.mode": a page game (the entry page is
// downloaded and parsed, the browser environment runs), a mini-game (the mini-game adapter runs
// alone, no document), or a mini-game from a package that also gets the browser environment.
// Any other option value is a page game.

namespace velmo {

enum class RuntimeMode : int {
    Page = 0,
    MiniGame = 1,
    MiniGamePage = 2,
};

// The mode an option value names; anything but 1 and 2 is a page game.
constexpr RuntimeMode runtimeModeFromOption(int value) {
    return value == 1 ? RuntimeMode::MiniGame
                      : value == 2 ? RuntimeMode::MiniGamePage : RuntimeMode::Page;
}

// Whether the browser environment (and with it the document) runs in the mode.
constexpr bool hasBrowserEnvironment(RuntimeMode mode) {
    return mode != RuntimeMode::MiniGame;
}

// Whether the mini-game adapter runs in the mode.
constexpr bool hasMiniGameAdapter(RuntimeMode mode) {
    return mode != RuntimeMode::Page;
}

}  // namespace velmo
