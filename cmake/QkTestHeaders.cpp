// The unit that the test programs' precompiled header is made for
// (QkGoogleTest.cmake); it has no code of its own.
