#pragma once

// Matrices between the program and the current OpenGL context of the calling thread. The
// matrix type keeps OpenGL's own order, so they pass as they are; these helpers live with
// the renderer because the libraries below it do not link OpenGL.

#include <GL/gl.h>

#include "core/UUtilsMatrix.h"

namespace vx {

// The matrix becomes the current matrix of the matrix mode in use.
inline void glLoadMatrix(const TMatrix& Amatrix) {
    glLoadMatrixf(Amatrix.data());
}
inline void glLoadMatrix(const TMatrix* Amatrix) {
    glLoadMatrixf(Amatrix->data());
}

// The current matrix is multiplied by the matrix (the matrix applies first to points).
inline void glMultMatrix(const TMatrix& Amatrix) {
    glMultMatrixf(Amatrix.data());
}
inline void glMultMatrix(const TMatrix* Amatrix) {
    glMultMatrixf(Amatrix->data());
}

// A matrix state by its OpenGL name (GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, ...).
inline void glGetMatrix(GLenum Apname, TMatrix& matrix) {
    glGetFloatv(Apname, matrix.data());
}

} // namespace vx
