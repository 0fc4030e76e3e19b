// The program: the units start in their fixed order, then the editor runs
// from its configuration of the error report to the farewell line.
#pragma once

namespace editor {

// The whole program as the run time starts it: the string utilities, the
// door library, the launcher and the error reporter start, then RunEditor.
void ProgramBody();

// The editor itself, once the units below it have started.
void RunEditor();

// Hands the error reporter the program's name, version, colours and the
// lines shown below the report.
void FillReporterConfig();

// After the loop: blank screen, the farewell line, end with exit code 0.
void EndSequence();

}  // namespace editor
