#pragma once
// The renderer's shader programs: the embedded shader table and program
// creation by shader names (game thread).
#include <string>

#include "gfx/bgfx.h"

// 28 entries and a closing entry with no name.
extern const bgfx::EmbeddedShader kRendererShaders[];
constexpr int kRendererShaderCount = 28;

// Creates both shaders of the current renderer from the table and links them;
// an unknown name gives the invalid handle.
bgfx::ProgramHandle createProgramByName(const std::string& vertexName, const std::string& fragmentName);
