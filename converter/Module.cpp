/*
 * Runs the base open first, then tells the host the module has opened.
 */
#include "Module.h"

void Module::onOpen() {
    SEModule_base::onOpen();
    callHost(qk::DspHostOpcode::Opened, 0, 0, nullptr, 0.0f);
}
