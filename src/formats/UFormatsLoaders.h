#pragma once

#include <cstdint>
#include <string>

namespace vx {

class TDBDGM;
class TDBOutlineAbstract;

// The ground models, survey cards, drawings and outline files of this library join
// geometry's point and outline loaders when the program starts. A static library's unit is
// linked only when something refers to it: a program that reads files through those loaders
// alone calls this (it answers true) so that the readers are there.
bool formatsLoadersRegistered();

// Warns, in the process log when there is one, that Asource holds more than one line and
// the first was taken.
void logFirstOutlineTaken(const std::string& Asource);

// The first boundary of a ground model that holds points into Aoutline (3-D points for a
// 3-D outline, else plan points); ids without a vertex are skipped. A further boundary is
// reported as a warning naming the model. Always 0.
int32_t importOutlineDGM(const TDBDGM& Adgm, TDBOutlineAbstract& Aoutline);

} // namespace vx
