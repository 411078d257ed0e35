/*
 * Make builds one back end per run from a factory kept in a function-local static, and falls back
 * to the XTest back end when no factory is set.
 */
#include "platform/KeySynth.h"

#include "platform/XTestKeySynth.h"

namespace {

// A function-local static is built on first use, so the factory is ready even when SetFactory runs
// during another file's static initialization.
std::function<std::unique_ptr<KeySynth>()>& Factory() {
    static std::function<std::unique_ptr<KeySynth>()> factory;
    return factory;
}

}  // namespace

KeySynth::~KeySynth() = default;

std::unique_ptr<KeySynth> KeySynth::Make() {
    // An empty std::function tests false here.
    if (Factory())
        return Factory()();
    return std::make_unique<XTestKeySynth>();
}

void KeySynth::SetFactory(std::function<std::unique_ptr<KeySynth>()> factory) { Factory() = std::move(factory); }
