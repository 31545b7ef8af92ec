# A pipe to a node that is not there.
n, name=A, x=0, y=0
n, name=B, x=100, y=0
p, name=P1, node1=A, node2=B
p, name=P2, node1=A, node2=Z
