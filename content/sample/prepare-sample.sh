#!/usr/bin/env bash
# Remakes dune_grass.jpg, the sample photograph, from its Debian package (see README.md).
# Needs apt-get, dpkg-deb, a C compiler with Little CMS 2 and exiftool (scripts/install-deps.sh).
# The photograph itself is not re-encoded: the script embeds an sRGB profile and adds the
# origin and licence to the EXIF and XMP metadata.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

apt-get download mate-backgrounds=1.26.0-1
dpkg-deb -x mate-backgrounds_1.26.0-1_all.deb pkg
cp pkg/usr/share/backgrounds/mate/nature/Dune.jpg dune_grass.jpg

# An sRGB profile of our own, made by Little CMS (no third-party profile file).
cat > srgb.c <<'CODE'
#include <lcms2.h>
int main(int argc, char** argv) {
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsMLU* d = cmsMLUalloc(0, 1);
    cmsMLUsetASCII(d, "en", "US", "sRGB IEC61966-2.1");
    cmsWriteTag(p, cmsSigProfileDescriptionTag, d);
    cmsMLU* c = cmsMLUalloc(0, 1);
    cmsMLUsetASCII(c, "en", "US", "No copyright, use freely");
    cmsWriteTag(p, cmsSigCopyrightTag, c);
    cmsSetProfileVersion(p, 2.1);
    return argc == 2 && cmsSaveProfileToFile(p, argv[1]) ? 0 : 1;
}
CODE
cc srgb.c -o srgb $(pkg-config --cflags --libs lcms2)
./srgb sRGB.icc

exiftool -q -overwrite_original \
  "-ICC_Profile<=sRGB.icc" \
  -EXIF:ColorSpace=sRGB \
  "-EXIF:Artist=Marco Cogoni; Hylke Bons" \
  "-EXIF:Copyright=2007 Marco Cogoni, 2008 Hylke Bons; GNU GPL version 2 or later" \
  "-EXIF:ImageDescription=Dune grass in front of the sea" \
  "-EXIF:Software=Emulsor sample preparation" \
  "-XMP-dc:Title=Dune grass" \
  "-XMP-dc:Description=Dune grass in front of the sea" \
  "-XMP-dc:Creator=Marco Cogoni" "-XMP-dc:Creator+=Hylke Bons" \
  "-XMP-dc:Rights=2007 Marco Cogoni, 2008 Hylke Bons; GNU GPL version 2 or later" \
  "-XMP-dc:Source=Debian package mate-backgrounds 1.26.0-1, usr/share/backgrounds/mate/nature/Dune.jpg" \
  "-XMP-xmpRights:Marked=True" \
  "-XMP-xmpRights:UsageTerms=GNU General Public License, version 2 or (at your option) any later version" \
  "-XMP-xmp:CreatorTool=Emulsor sample preparation" \
  dune_grass.jpg
cp dune_grass.jpg "$here/dune_grass.jpg"
echo "Wrote $here/dune_grass.jpg"
