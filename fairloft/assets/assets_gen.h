#pragma once

#include <map>
#include <string>

// The game-data generators. Each adds its files, by name, to the set;
// names are the ones the game opens.
using gen_files = std::map<std::string, std::string>;

void GenerateTiles(gen_files& files);
void GenerateImages(gen_files& files, const std::string& fontPath);
void GenerateModels(gen_files& files);
void GenerateSounds(gen_files& files);
void GenerateMusic(gen_files& files);
// Reads the hole designs of the three courses from folder; false with a
// message when a design breaks a rule.
bool GenerateHoles(gen_files& files, const std::string& folder, std::string& error);
