// The program entry lands here.
