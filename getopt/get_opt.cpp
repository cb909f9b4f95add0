// The option parser lands here.
