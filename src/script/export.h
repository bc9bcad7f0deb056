// The exports a script starts (`export vtk`, `export csv`): the particles of
// chosen frames written for other programs, ParaView's legacy VTK files or
// one CSV table, each field as the dump has it. A file is written under a
// name of its own beside its place and moved there whole: no reader ever
// finds a part of one under its final name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/world.h"

namespace fluid::script {

class exporter {
public:
    enum class format { vtk, csv };

    // An export into `path` (vtk: a folder; csv: a file) of every `every`-th
    // frame from now on, the run having done `framesdone` frames.
    exporter(format kind, std::string path, std::int32_t every, std::int64_t framesdone);
    ~exporter();
    exporter(exporter&& other) noexcept;
    exporter& operator=(exporter&&) = delete;
    exporter(const exporter&) = delete;

    // After a frame, the run having done `framesdone`: writes `w` when the
    // frame is one of the export's. Returns false with the reason (the file
    // and why) in `why` when a file cannot be written.
    bool frame(const world& w, std::int64_t framesdone, std::string& why);
    // The export ends: the CSV file goes to its place. Returns false as
    // frame does.
    bool finish(std::string& why);

private:
    bool writevtk(const world& w, std::int64_t frame, std::string& why);
    bool writeseries(std::string& why);
    bool appendcsv(const world& w, std::int64_t frame, std::string& why);

    format kind_;
    std::string path_;
    std::int32_t every_;
    std::int64_t start_;
    std::vector<std::int64_t> written_;  // vtk: the frames written so far
    std::FILE* csv_ = nullptr;           // csv: the table, under its own name
    std::string csvtemp_;
};

// The name of frame `frame`'s file in an export's folder: frame_000012.vtk.
std::string vtkname(std::int64_t frame);

}  // namespace fluid::script
