#include "script/scenes.h"

#include <algorithm>

namespace fluid::script {

const scenedef* findscene(std::string_view name) {
    for (std::size_t i = 0; i < builtinscenecount; ++i)
        if (name == builtinscenes[i].name) return &builtinscenes[i];
    return nullptr;
}

std::string scenelist() {
    std::size_t width = 0;
    for (std::size_t i = 0; i < builtinscenecount; ++i)
        width = std::max(width, std::string_view(builtinscenes[i].name).size() + 2);
    std::string text;
    for (std::size_t i = 0; i < builtinscenecount; ++i) {
        const std::string name = builtinscenes[i].name;
        text += name + std::string(width - name.size(), ' ') + builtinscenes[i].about + "\n";
    }
    return text;
}

std::string unknownscene(std::string_view name) {
    std::string text = "unknown scene '" + std::string(name) + "' (";
    for (std::size_t i = 0; i < builtinscenecount; ++i)
        text += std::string(i == 0 ? "" : ", ") + builtinscenes[i].name;
    return text + ")";
}

}  // namespace fluid::script
