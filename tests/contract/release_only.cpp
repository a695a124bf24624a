// Compiled, not run, by tests/contract/check_release_only.sh: as it stands it must compile; with DELETED_THROUGH
// naming an interface, the `delete` through that interface must not.
#include <kaspotrd80/interfaces.h>

void endBoth(KaFileAnalyzer* analyzer, KaFileReader* reader) {
    kaRelease(reader);
    KaReleaser()(analyzer);
}

#ifdef DELETED_THROUGH
void endByDelete(DELETED_THROUGH* object) { delete object; }
#endif
