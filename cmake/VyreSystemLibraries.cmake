# SPDX-License-Identifier: AGPL-3.0-or-later
# Debian's JUCE uses the system FLAC and Ogg Vorbis instead of its bundled copies,
# so whatever compiles juce_audio_formats links them itself.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VYRE_AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
