#pragma once
#include "marking/score_input.h"

#include <QString>

// The score options a teacher chose, kept on this computer beside the last
// login (tavix.ini), so that they hold at the next opening:
//
//   [score_options_<school id>_<teacher id>]
//   smart_switch=true        Check1
//   complete_point=false     Check2
//   completion=5             Text3
//   whole_scores=false       Option1 (else Option2)
//   places=1                 Text2
//
// A teacher without an entry, or a value that is not what the box would
// accept, gets the box's own start value.
namespace marking {

ScoreOptions read_score_options(const QString& iniPath, int schoolId, int teacherId);
// False when the file could not be written.
bool save_score_options(const QString& iniPath, int schoolId, int teacherId, const ScoreOptions& options);

}  // namespace marking
