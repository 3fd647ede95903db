// The precompiled headers are made with this file (see VelmoBuild.cmake); it holds nothing.
