#pragma once
// Shows the About window, modal; each opening gets a fresh window, so every
// link starts out unvisited.
void ShowAboutBox();
