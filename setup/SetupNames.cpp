/*
 * Fills the record of fixed names, the product's key paths extending members set before them;
 * members are initialised in the header's order, so a name must stay declared ahead of the paths
 * built on it.
 */
#include "setup/SetupNames.h"

namespace setup {

SetupNames::SetupNames()
    : makerName("Velmora"),
      productName("Emulsor 5"),
      productNameCopy(productName),
      program32Name("emulsor"),
      program64Name("emulsor"),
      plugin32Name("hostfilter.so"),
      plugin64Name("hostfilter.so"),
      productKey("Software\\" + makerName + "\\" + productName),
      installationKey(productKey + "\\installation"),
      hostsKey(installationKey + "\\hosts"),
      editorKey("SOFTWARE\\Adobe\\Photoshop"),
      lighterEditorKey("SOFTWARE\\Adobe\\Photoshop Elements"),
      idFileName("entityresolver.guid"),
      serverPathValue("ServerPath") {}

}  // namespace setup
