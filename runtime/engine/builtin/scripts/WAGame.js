// Placeholder: velmo://native/WAGame.js, the mini-game adapter, is not built yet; until it is, this
// script is an empty module so the built-in stream always holds all three scripts.
