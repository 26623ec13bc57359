#pragma once

namespace hm {

class PreferenceStore;

// Writes the first-run values (sound and music on, look speed 4.9, the first language) unless
// "1stTimeInGame" says they were written already; true when it wrote them. Every scene that reads
// the settings calls it first, so a game started straight into a house starts with them too.
bool writeFirstRunSettings(PreferenceStore& store);

}  // namespace hm
