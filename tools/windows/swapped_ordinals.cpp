// A stand-in plug-in whose two entry points carry each other's ordinals
// (see swapped_ordinals.def). check-guest.sh runs plugin_load_check.exe on
// it, which must refuse it: a DLL built with a wrong .def file looks fine by
// name but a host that loads by ordinal calls the wrong function.

extern "C" {

// Distinct bodies, so that the linker never folds them into one address.
__declspec(dllexport) int getModuleProperties() {
    return 1;
}
__declspec(dllexport) int makeModule() {
    return 2;
}
}
