# Read by cpack before it stages the packages' files: the install rules of the Debian
# documentation (copyright file, changelog) act only when this is set.
set(ENV{QUORVANE_DEBIAN_STAGING} 1)
