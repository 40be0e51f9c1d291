// The song's file, for the player: opened within a size limit, read where
// libopenmpt seeks, and checked for the damage a loader would hide.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <streambuf>
#include <string>

#include "core/data_files.h"

// Opens the song file at `path`: "" when it is open, else why not, in a few
// words. A file larger than any song the show could play is refused.
std::string openSongFile(const std::string& path, DataFile& file);

// Why an Impulse Tracker song is plainly cut short or scrambled, in words
// that begin "it is cut short or damaged: ", or "" (for a sound song, and
// for another kind of file, left to the loader). Loaders make up what is
// missing (empty patterns, silent samples), and such a song plays wrong
// without a word; so every table of the header and every sample's data must
// lie inside the file. Only the header, its tables and what they point to
// are read, never the whole file.
std::string cutShort(const DataFile& file);
std::string cutShort(std::span<const std::uint8_t> module);

// A song file as a stream libopenmpt reads where it likes: the header, then
// each sample straight into its own memory, so that the file's bytes are
// never all held at once beside the samples made from them.
class SongFileStream : public std::streambuf {
public:
    explicit SongFileStream(const DataFile& songFile) : file(songFile) {}

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* out, std::streamsize count) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type to, std::ios_base::openmode which) override;

private:
    const DataFile& file;
    std::size_t position = 0;  // in the file, of the buffer's end
    std::array<char, 16384> buffer;
};

// libopenmpt reports what it finds in a module on std::clog unless given a
// stream of its own; the show's terminal is no place for it, so it is kept
// here, for the reason a module is refused. The stream lasts as long as
// any module can: give a new module this, emptied.
std::ostream& emptiedLoadLog();

// The first line logged since, in brackets after a space, or "".
std::string firstLoadLogLine();
